// The ZAFT-1 itself, without a line: bytes in at the times the caller gives, the bytes it sends
// and when each is due out. It reads no clock and touches no file, so that tests can drive it in
// tables.
//
// The caller hands it each byte with receive. A byte for which begins_exchange is true starts a
// frame or read-out request: begin_exchange must come first, with that exchange's faults.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/faults.h"
#include "sim/line_time.h"

struct SetUp {
  std::vector<uint8_t> record;
  std::vector<uint8_t> pattern1, pattern2; // empty for an empty pattern
};

// What the program's window holds when it starts, which the device holds before the first upload.
SetUp initial_set_up();
// The set-up as a read-out reply carries it, up to its checksum: the start mark, the record and
// each pattern, an empty one as the empty-pattern mark.
std::vector<uint8_t> held_bytes(const SetUp &set_up);

struct Pending {
  Time due;
  uint8_t byte;
};

enum class Receiving { idle, record, pattern1, pattern2 };

struct Device {
  bool pace = true; // false: --no-pace
  Faults faults;    // the current exchange's, the once-faults resolved
  SetUp set_up = initial_set_up();
  int32_t set_ups_taken = 0; // uploads kept (forget keeps none), so that a change shows
  std::deque<Pending> out;
  Receiving state = Receiving::idle;
  std::vector<uint8_t> frame_record, frame_p1, frame_p2;
  int32_t need = 0;
  Time last_byte{};
  uint32_t noise_state = 0x2545F491u;
  bool late_once_spent = false;
  bool silent_once_spent = false;
};

// True when the device sends, and the line takes in, one byte a byte time.
bool paced(const Device &device);
// True while a frame is coming in and has not stalled by NOW.
bool amid_frame(const Device &device, Time now);
// When the frame coming in stalls unless another byte comes.
Time frame_stalls_at(const Device &device);

// True when BYTE, arriving at NOW, begins a frame or a read-out request.
bool begins_exchange(const Device &device, uint8_t byte, Time now);
// A new frame or request with these faults. What the device still has to send goes on, unless
// they say drop-pending; with deaf the device takes nothing of it.
void begin_exchange(Device &device, const Faults &faults);
// One byte as the line carried it at NOW; an answer is due from NOW on.
void receive(Device &device, uint8_t byte, Time now);

// When the next byte is due out; none when nothing is left to send.
std::optional<Time> next_due(const Device &device);
// The bytes due out by NOW, in order, taken off what is left to send.
std::vector<uint8_t> take_due(Device &device, Time now);
// The line is gone: nothing still to send and no frame half taken in survive it, the set-up does.
void lose_line(Device &device);
