// The waiting and reading that the realisations of a line built on a buffer of their own share
// (a TCP connection, the RFC 2217 filter, the line in memory); for them only.
#pragma once

#include <cstdint>

#include "line/line.h"

// Looks until bytes are waiting, the line fails or timeout_ms have passed; between looks,
// wait_more waits for anything to arrive, at most the time left (false when the line failed).
int32_t wait_by_looking(Line &line, int32_t timeout_ms, int32_t (*look)(Line &line),
                        bool (*wait_more)(Line &line, int32_t timeout_ms));

// Reads as a port does: what take gives (at most the count asked, line_broken when the line
// failed), then more while it keeps coming within the read's time-outs, waiting for it with
// wait_more (0 after the time-out, line_broken when the line failed). Bytes taken before the
// line failed are given, the failure then left to the next operation.
int32_t read_by_taking(Line &line, uint8_t *buffer, int32_t count,
                       int32_t (*take)(Line &line, uint8_t *buffer, int32_t count),
                       int32_t (*wait_more)(Line &line, int32_t timeout_ms));
