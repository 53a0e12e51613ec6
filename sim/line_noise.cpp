#include "sim/line_noise.h"

namespace {

// SplitMix64: small, fast, and any seed (0 too) gives a full-length sequence.
uint64_t next_random(LineNoise &noise) {
  noise.state += 0x9E3779B97F4A7C15u;
  uint64_t z = noise.state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// True with the chance P: a draw from [0, 1) below it, so that 0 never holds and 1 always does.
bool chance(LineNoise &noise, double p) {
  return p > 0.0 && static_cast<double>(next_random(noise) >> 11) * 0x1.0p-53 < p;
}

} // namespace

void set_noise(LineNoise &noise, const Faults &faults) {
  noise.drop = faults.drop;
  noise.flip = faults.flip;
  if (!noise.seeded || noise.seed != faults.seed) {
    noise.seeded = true;
    noise.seed = faults.seed;
    noise.state = faults.seed;
  }
}

bool carry_byte(LineNoise &noise, uint8_t &byte) {
  if (chance(noise, noise.drop)) {
    return false;
  }
  if (chance(noise, noise.flip)) {
    byte = static_cast<uint8_t>(byte ^ (1u << (next_random(noise) >> 61)));
  }
  return true;
}
