// The device is described here on its own, without the program's code, so that tests against it
// check the program's frames rather than repeat them.
#include "sim/device_model.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

using std::chrono::milliseconds;

constexpr uint8_t start_mark = 0xC8;
constexpr uint8_t empty_pattern_mark = 0xC9;
constexpr uint8_t checksum_begin_mark = 0xCA;
constexpr uint8_t checksum_end_mark = 0xCB;
constexpr uint8_t readout_request_mark = 0xCD;
constexpr uint8_t completion_mark = 0xCE;
constexpr int32_t record_size = 42;
constexpr int32_t max_pattern = 256;
// A frame that stops arriving for this long is dropped.
constexpr milliseconds frame_stall{1000};
// A filler byte: no mark, no zero, no digit.
constexpr uint8_t filler = 0x55;

int32_t le32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

int32_t mean(const uint8_t *p, size_t n) {
  int32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += p[i];
  }
  return n == 0 ? 0 : sum / static_cast<int32_t>(n);
}

int32_t checksum_of(const std::vector<uint8_t> &record, const std::vector<uint8_t> &p1,
                    const std::vector<uint8_t> &p2) {
  return mean(record.data(), record.size()) + mean(p1.data(), p1.size()) +
         mean(p2.data(), p2.size());
}

// Queued from NOW on: after what is queued already and one byte a byte time when paced, all due
// together when not or AT_ONCE.
void schedule(Device &device, const std::vector<uint8_t> &bytes, milliseconds delay, bool at_once,
              Time now) {
  const bool spaced = paced(device) && !at_once;
  Time t = now + delay + milliseconds(device.faults.delay_ms);
  if (!device.out.empty() && spaced) {
    t = std::max(t, device.out.back().due + byte_time);
  }
  for (uint8_t b : bytes) {
    device.out.push_back(Pending{t, b});
    if (spaced) {
      t += byte_time;
    }
  }
}

std::vector<uint8_t> noise(Device &device) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < 16) {
    device.noise_state ^= device.noise_state << 13;
    device.noise_state ^= device.noise_state >> 17;
    device.noise_state ^= device.noise_state << 5;
    const auto b = static_cast<uint8_t>(device.noise_state >> 24);
    if (b != 0 && (b < 0xC8 || b > 0xCE)) {
      bytes.push_back(b);
    }
  }
  return bytes;
}

void append_checksum(std::vector<uint8_t> &bytes, int32_t checksum) {
  bytes.push_back(checksum_begin_mark);
  for (char c : std::to_string(checksum)) {
    bytes.push_back(static_cast<uint8_t>(c));
  }
  bytes.push_back(checksum_end_mark);
}

// The faults that take the place of whichever reply was due: none at all, or exactly the bytes
// given. True when one of them did.
bool reply_replaced(Device &device, Time now) {
  if (device.faults.raw_reply && !device.faults.silent) {
    schedule(device, device.faults.reply, milliseconds(0), false, now);
  }
  return device.faults.silent || device.faults.raw_reply;
}

void answer_upload(Device &device, Time now) {
  const Faults &f = device.faults;
  if (!f.forget) {
    device.set_up = SetUp{device.frame_record, device.frame_p1, device.frame_p2};
    ++device.set_ups_taken;
  }
  if (reply_replaced(device, now)) {
    return;
  }
  // The checksum of the frame as received, whatever the device keeps of it.
  int32_t checksum = checksum_of(device.frame_record, device.frame_p1, device.frame_p2);
  if (f.wrong_checksum) {
    ++checksum;
  }
  std::vector<uint8_t> reply = f.noise ? noise(device) : std::vector<uint8_t>();
  append_checksum(reply, checksum);
  if (f.completion_later) {
    schedule(device, reply, milliseconds(0), false, now);
    schedule(device, {filler}, milliseconds(f.completion_ms / 2), false, now);
    schedule(device, {completion_mark}, milliseconds(f.completion_ms), false, now);
    return;
  }
  if (!f.completion_never) {
    reply.push_back(completion_mark);
  }
  schedule(device, reply, milliseconds(f.late_checksum ? 700 : 0), false, now);
}

// A reply cut short at either end, or run long with filler bytes, as the faults say.
void misshape(std::vector<uint8_t> &reply, const Faults &f) {
  const size_t tail = std::min(reply.size(), static_cast<size_t>(std::max(f.cut_tail, 0)));
  reply.resize(reply.size() - tail);
  const size_t head = std::min(reply.size(), static_cast<size_t>(std::max(f.cut_head, 0)));
  reply.erase(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(head));
  if (f.long_reply && reply.size() < 1100) {
    reply.resize(1100, filler);
  }
}

void answer_readout(Device &device, Time now) {
  const Faults &f = device.faults;
  if (reply_replaced(device, now)) {
    return;
  }
  SetUp s = device.set_up;
  if (f.mark_in_record) {
    s.record[2] = checksum_end_mark;
  }
  std::vector<uint8_t> reply = f.noise ? noise(device) : std::vector<uint8_t>();
  const std::vector<uint8_t> held = held_bytes(s);
  reply.insert(reply.end(), held.begin(), held.end());
  int32_t checksum = checksum_of(s.record, s.pattern1, s.pattern2);
  if (f.wrong_checksum) {
    ++checksum;
  }
  append_checksum(reply, checksum);
  misshape(reply, f);
  schedule(device, reply, milliseconds(0), f.long_reply, now);
}

int32_t pattern_need(int32_t length) { return length > 0 ? length : 1; }

// The record is in: its length fields say how much of each pattern follows.
void take_record(Device &device) {
  const int32_t l1 = le32(&device.frame_record[34]);
  const int32_t l2 = le32(&device.frame_record[38]);
  if (l1 > max_pattern || l2 > max_pattern) {
    device.state = Receiving::idle;
    return;
  }
  device.need = pattern_need(l1);
  device.state = Receiving::pattern1;
}

void take_pattern_byte(Device &device, uint8_t byte, Time now) {
  const bool first = device.state == Receiving::pattern1;
  const int32_t length = le32(&device.frame_record[first ? 34 : 38]);
  if (length > 0) {
    (first ? device.frame_p1 : device.frame_p2).push_back(byte);
  }
  if (--device.need > 0) {
    return;
  }
  if (first) {
    device.need = pattern_need(le32(&device.frame_record[38]));
    device.state = Receiving::pattern2;
  } else {
    device.state = Receiving::idle;
    answer_upload(device, now);
  }
}

} // namespace

// Start conditions 0, duration 1000, delays 0, bit durations 250, endless runs, two patterns of
// 23 bits.
SetUp initial_set_up() {
  SetUp s;
  s.record = {0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00};
  const char *bits = "10101001101101100101010";
  for (const char *c = bits; *c != 0; ++c) {
    s.pattern1.push_back(static_cast<uint8_t>(*c - '0'));
  }
  s.pattern2 = s.pattern1;
  return s;
}

std::vector<uint8_t> held_bytes(const SetUp &set_up) {
  // Sized first: GCC 12 warns wrongly of an overrun when a one-byte vector grows by insert.
  std::vector<uint8_t> bytes(1 + set_up.record.size());
  bytes[0] = start_mark;
  std::copy(set_up.record.begin(), set_up.record.end(), bytes.begin() + 1);
  for (const std::vector<uint8_t> *p : {&set_up.pattern1, &set_up.pattern2}) {
    if (p->empty()) {
      bytes.push_back(empty_pattern_mark);
    } else {
      bytes.insert(bytes.end(), p->begin(), p->end());
    }
  }
  return bytes;
}

bool paced(const Device &device) { return device.pace && !device.faults.no_pace; }

bool amid_frame(const Device &device, Time now) {
  return device.state != Receiving::idle && now - device.last_byte <= frame_stall;
}

Time frame_stalls_at(const Device &device) { return device.last_byte + frame_stall; }

bool begins_exchange(const Device &device, uint8_t byte, Time now) {
  const bool idle = device.state == Receiving::idle || now - device.last_byte > frame_stall;
  return idle && (byte == start_mark || byte == readout_request_mark);
}

void begin_exchange(Device &device, const Faults &faults) {
  device.faults = faults;
  Faults &f = device.faults;
  if (f.deaf) {
    return;
  }
  if (f.drop_pending) {
    device.out.clear();
  }
  if (f.late_once_ms < 0) {
    device.late_once_spent = false;
  } else if (device.late_once_spent) {
    f.silent = true;
  } else {
    f.delay_ms += f.late_once_ms;
    device.late_once_spent = true;
  }
  if (!f.silent_once) {
    device.silent_once_spent = false;
  } else if (!device.silent_once_spent) {
    f.silent = true;
    device.silent_once_spent = true;
  }
}

void receive(Device &device, uint8_t byte, Time now) {
  if (device.state != Receiving::idle && now - device.last_byte > frame_stall) {
    device.state = Receiving::idle;
  }
  device.last_byte = now;
  switch (device.state) {
  case Receiving::idle:
    // A deaf exchange takes nothing: its first byte is the last the device sees.
    if (byte == start_mark && !device.faults.deaf) {
      device.frame_record.clear();
      device.frame_p1.clear();
      device.frame_p2.clear();
      device.state = Receiving::record;
    } else if (byte == readout_request_mark && !device.faults.deaf) {
      answer_readout(device, now);
    }
    return;
  case Receiving::record:
    device.frame_record.push_back(byte);
    if (device.frame_record.size() == record_size) {
      take_record(device);
    }
    return;
  case Receiving::pattern1:
  case Receiving::pattern2:
    take_pattern_byte(device, byte, now);
    return;
  }
}

std::optional<Time> next_due(const Device &device) {
  if (device.out.empty()) {
    return std::nullopt;
  }
  return device.out.front().due;
}

std::vector<uint8_t> take_due(Device &device, Time now) {
  std::vector<uint8_t> bytes;
  while (!device.out.empty() && device.out.front().due <= now) {
    bytes.push_back(device.out.front().byte);
    device.out.pop_front();
  }
  return bytes;
}

void lose_line(Device &device) {
  device.out.clear();
  device.state = Receiving::idle;
}
