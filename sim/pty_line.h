// The device's serial line: a pseudo-terminal whose other end the program opens, reached through
// a link; the check of the settings the program made, deafness, the hang-up of a pulled-out
// adapter, and the program's bytes taken in at 9600 baud.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/line_time.h"

struct PtyLine {
  int master = -1;
  int slave = -1;   // the device's own descriptor of the program's end, non-blocking
  std::string path; // the terminal's, as the program opens it
  int log = -1;     // --log: every byte taken in
  int line_log = -1;
  int32_t exchanges = 0;
  // The input side: while busy, the next of the program's bytes is due at take_next; an idle line
  // starts again with the next byte that arrives, with no credit for the pause.
  bool busy = false;
  Time take_next{};
  bool deaf = false;
  std::optional<Time> hangup_at;
};

// Opens a new terminal, points LINK (unless empty) at it and prints its path on standard output;
// false, said on standard error, when either fails.
bool connect_line(PtyLine &line, const std::string &link);
// The adapter pulled out and plugged in again: a new terminal behind LINK, then the old one
// closed, so that the program sees a hang-up. False when there is no new one.
bool hang_up(PtyLine &line, const std::string &link);
// Removes LINK if it still leads to TARGET.
void remove_link(const std::string &target, const std::string &link);

// At the start of every exchange with a --line-log: one line in it for each setting of the
// terminal that the program left wrong.
void check_line(PtyLine &line);

// A deaf line takes nothing more and holds its output, so that the program's writes stall.
void become_deaf(PtyLine &line);
// Listening again, the line first drops all that was queued towards the device.
void listen_again(PtyLine &line);

// Reads into BUFFER what the line has carried by NOW and returns the count. Paced, one byte a
// byte time while bytes keep coming, the first after a pause at once. Unpaced, all there is, but
// outside a frame the first byte alone, so that the list its exchange loads decides how the rest
// comes in. Nothing when deaf.
size_t take_in(PtyLine &line, Time now, bool readable, bool paced, bool amid_frame, uint8_t *buffer,
               size_t size);
// Appends the bytes the device took in to the --log.
void log_received(const PtyLine &line, const uint8_t *bytes, size_t count);
// Sends BYTES at once. What the terminal cannot take because nobody reads it is lost, as on a
// line without flow control: the device never waits for the line.
void send_bytes(PtyLine &line, const uint8_t *bytes, size_t count);
