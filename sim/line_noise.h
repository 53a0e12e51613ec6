// The line's own noise: bytes lost, or arriving with one bit flipped, by chance, in both
// directions. One generator serves the whole run, so that two exchanges in a row meet noise of
// their own rather than the same corruption twice; it reads no clock, so that a seed gives the
// same noise every time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/faults.h"

struct LineNoise {
  double drop = 0.0;
  double flip = 0.0;
  bool seeded = false;
  uint32_t seed = 0;
  uint64_t state = 0;
};

// The noise that FAULTS ask for from now on. The generator starts again only when their seed is
// not the one it was started with: a list read again goes on where it was.
void set_noise(LineNoise &noise, const Faults &faults);
// BYTE as the line carries it; false when it is lost.
bool carry_byte(LineNoise &noise, uint8_t &byte);
