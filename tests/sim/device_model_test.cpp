// The simulator's device model in the process: frames and requests in at given times, what it
// sends and when; and the line's noise, byte by byte. What the terminal adds (settings, input
// pacing, deafness, hang-up) is line_test.py's.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/line_noise.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

const Time t0 = Time{} + std::chrono::hours(1);

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Faults faults_of(const std::string &list) {
  Faults faults;
  std::string error;
  EXPECT_TRUE(parse_faults(list, faults, error)) << error;
  return faults;
}

// Sixteen in every byte but the two pattern lengths: no mark and no zero.
Bytes record_of(int32_t length1, int32_t length2) {
  Bytes record(34, 0x10);
  for (int32_t length : {length1, length2}) {
    for (int32_t shift = 0; shift < 32; shift += 8) {
      record.push_back(static_cast<uint8_t>(static_cast<uint32_t>(length) >> shift));
    }
  }
  return record;
}

// Each pattern follows the record, an empty one as the empty-pattern mark.
Bytes frame_of(const Bytes &record, const Bytes &p1, const Bytes &p2) {
  Bytes frame = Bytes{0xC8} + record;
  for (const Bytes *p : {&p1, &p2}) {
    frame = frame + (p->empty() ? Bytes{0xC9} : *p);
  }
  return frame;
}

const Bytes bits5 = {1, 0, 1, 1, 1};
const Bytes bits3 = {1, 1, 1};
// Record mean 552 / 42 = 13, pattern means 0 and 1: checksum 14.
const Bytes upload = frame_of(record_of(5, 3), bits5, bits3);

// Hands BYTES to the device one byte time apart from AT on, as the line carries them, with
// FAULTS for each exchange that begins, as the simulator's loop does. The time of the last byte.
Time feed(Device &device, const Bytes &bytes, Time at, const Faults &faults = {}) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      at += byte_time;
    }
    if (begins_exchange(device, bytes[i], at)) {
      begin_exchange(device, faults);
    }
    receive(device, bytes[i], at);
  }
  return at;
}

// What the device sends, taken off it, in runs: "700: CA 31" is a run whose first byte is due
// 700 ms after FROM and each next one byte time after the one before; "0: CA+31" are due together.
std::string sent(Device &device, Time from) {
  std::string text;
  std::optional<Time> last;
  while (const std::optional<Time> due = next_due(device)) {
    for (uint8_t byte : take_due(device, *due)) {
      char part[48];
      if (last && *due - *last == byte_time) {
        std::snprintf(part, sizeof part, " %02X", byte);
      } else if (last && *due == *last) {
        std::snprintf(part, sizeof part, "+%02X", byte);
      } else {
        const double ms = std::chrono::duration<double, std::milli>(*due - from).count();
        std::snprintf(part, sizeof part, "%s%g: %02X", last ? "; " : "", ms, byte);
      }
      text += part;
      last = due;
    }
  }
  return text;
}

// BYTES in one run from MS on, one byte time apart or, with AT_ONCE, due together.
std::string run(double ms, const Bytes &bytes, bool at_once = false) {
  char start[32];
  std::snprintf(start, sizeof start, "%g:", ms);
  std::string text = start;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%c%02X", i > 0 && at_once ? '+' : ' ', bytes[i]);
    text += hex;
  }
  return text;
}

Bytes checksum_text(const char *digits) {
  Bytes bytes = {0xCA};
  for (const char *c = digits; *c != 0; ++c) {
    bytes.push_back(static_cast<uint8_t>(*c));
  }
  return bytes + Bytes{0xCB};
}

TEST(DeviceModelUpload, FaultsShapeTheReply) {
  const struct {
    const char *faults;
    std::string sent;
  } rows[] = {
      {"none", "0: CA 31 34 CB CE"},
      {"wrong-checksum", "0: CA 31 35 CB CE"},
      {"silent", ""},
      {"late-checksum", "700: CA 31 34 CB CE"},
      {"delay=300", "300: CA 31 34 CB CE"},
      {"completion-later", "0: CA 31 34 CB; 800: 55; 1600: CE"},
      {"completion-later=400 delay=100", "100: CA 31 34 CB; 300: 55; 500: CE"},
      {"completion-never", "0: CA 31 34 CB"},
      {"reply=C8CE", "0: C8 CE"},
      {"no-pace", "0: CA+31+34+CB+CE"},
      {"deaf", ""},
  };
  for (const auto &row : rows) {
    Device device;
    const Time end = feed(device, upload, t0, faults_of(row.faults));
    EXPECT_EQ(sent(device, end), row.sent) << row.faults;
  }
}

// Line noise holds no zero and no mark, however long the device goes on making it.
TEST(DeviceModelUpload, NoiseGoesBeforeTheReply) {
  Device device;
  Time at = t0;
  for (int32_t round = 0; round < 64; ++round) {
    const Time end = feed(device, upload, at, faults_of("noise"));
    at = end + milliseconds(100);
    const Bytes bytes = take_due(device, at);
    ASSERT_EQ(bytes.size(), 16u + 5u);
    for (size_t i = 0; i < 16; ++i) {
      ASSERT_TRUE(bytes[i] != 0 && (bytes[i] < 0xC8 || bytes[i] > 0xCE))
          << "round " << round << ", byte " << i << ": " << +bytes[i];
    }
    ASSERT_EQ(Bytes(bytes.begin() + 16, bytes.end()), checksum_text("14") + Bytes{0xCE});
  }
}

TEST(DeviceModelUpload, FramesByTheirLengths) {
  Bytes marks = record_of(5, 3);
  marks[0] = 0xC8;
  marks[1] = 0xCD;
  const Bytes ones255(255, 1), ones256(256, 1), ones257(257, 1);
  const struct {
    const char *name;
    Bytes frame;
    std::string sent;
  } rows[] = {
      // Record 1054 / 42 = 25.
      {"255 bits each", frame_of(record_of(255, 255), ones255, ones255), "0: CA 32 37 CB CE"},
      {"both empty", frame_of(record_of(0, 0), {}, {}), "0: CA 31 32 CB CE"},
      // A length below zero is an empty pattern too; record 1567 / 42 = 37.
      {"length -3", frame_of(record_of(5, -3), bits5, {}), "0: CA 33 37 CB CE"},
      {"256 bits", frame_of(record_of(256, 1), ones256, {1}), "0: CA 31 35 CB CE"},
      {"257 bits", frame_of(record_of(257, 1), ones257, {1}), ""},
      // Marks within a frame are its data; record 925 / 42 = 22.
      {"marks in the record", frame_of(marks, bits5, bits3), "0: CA 32 33 CB CE"},
  };
  for (const auto &row : rows) {
    Device device;
    const Time end = feed(device, row.frame, t0);
    EXPECT_EQ(sent(device, end), row.sent) << row.name;
  }
}

// What follows the pause comes with faults of its own, which only a new frame loads.
TEST(DeviceModelUpload, AFrameThatStallsIsDropped) {
  const auto head = upload.begin() + 20;
  const Bytes first(upload.begin(), head), rest(head, upload.end());
  const struct {
    int32_t pause_ms;
    Bytes then;
    std::string sent;
  } rows[] = {
      {1000, rest, "0: CA 31 34 CB CE"},
      {1001, rest, ""},
      {1001, upload, "0: CA 31 35 CB CE"},
  };
  for (const auto &row : rows) {
    Device device;
    const Time stop = feed(device, first, t0);
    const Time end =
        feed(device, row.then, stop + milliseconds(row.pause_ms), faults_of("wrong-checksum"));
    EXPECT_EQ(sent(device, end), row.sent) << row.pause_ms << " ms, then " << row.then.size();
  }
}

TEST(DeviceModelReadout, GivesTheSetUpHeld) {
  const Bytes initial_record = {0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00,
                                0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x17, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00};
  const Bytes initial_bits = {1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  const Bytes initial =
      Bytes{0xC8} + initial_record + initial_bits + initial_bits + checksum_text("30");
  Device device;
  Time at = feed(device, {0xCD}, t0);
  EXPECT_EQ(sent(device, at), run(0, initial)) << "before the first upload";

  // Record 799 / 42 = 19, pattern means 1 and 0.
  const Bytes ones(255, 1);
  const Bytes held = frame_of(record_of(255, 0), ones, {});
  at = feed(device, held, at + milliseconds(500));
  EXPECT_EQ(sent(device, at), "0: CA 32 30 CB CE");
  EXPECT_EQ(held_bytes(device.set_up), held);
  EXPECT_EQ(device.set_ups_taken, 1);
  at = feed(device, {0xCD}, at + milliseconds(500));
  EXPECT_EQ(sent(device, at), run(0, held + checksum_text("20")));

  at = feed(device, upload, at + milliseconds(1000), faults_of("forget"));
  EXPECT_EQ(sent(device, at), "0: CA 31 34 CB CE") << "forget confirms as usual";
  at = feed(device, {0xCD}, at + milliseconds(500));
  EXPECT_EQ(sent(device, at), run(0, held + checksum_text("20"))) << "forget keeps the set-up";
  EXPECT_EQ(device.set_ups_taken, 1) << "forget counted as a change";
}

TEST(DeviceModelReadout, FaultsShapeTheReply) {
  const Bytes stored = frame_of(record_of(5, 3), bits5, bits3);
  const Bytes reply = stored + checksum_text("14");
  Bytes marked = stored;
  marked[1 + 2] = 0xCB;
  Bytes padded = reply;
  padded.resize(1100, 0x55);
  const struct {
    const char *faults;
    std::string sent;
  } rows[] = {
      {"none", run(0, reply)},
      {"wrong-checksum", run(0, stored + checksum_text("15"))},
      {"short=2", run(0, Bytes(reply.begin(), reply.end() - 2))},
      {"drop-head", run(0, Bytes(reply.begin() + 1, reply.end()))},
      // Record 739 / 42 = 17.
      {"mark-in-record", run(0, marked + checksum_text("18"))},
      {"long-reply", run(0, padded, true)},
      {"delay=250 noise reply=C8CB", "250: C8 CB"},
  };
  for (const auto &row : rows) {
    Device device;
    const Time at = feed(device, upload, t0) + milliseconds(500);
    take_due(device, at);
    feed(device, {0xCD}, at, faults_of(row.faults));
    EXPECT_EQ(sent(device, at), row.sent) << row.faults;
  }
}

// A request while a reply is in flight: its reply follows the one before, a byte time after its
// last byte, unless drop-pending drops what is still to send.
TEST(DeviceModelReadout, AReplyInFlightIsFollowedNotOvertaken) {
  Device first;
  feed(first, {0xCD}, t0);
  const Bytes reply = take_due(first, t0 + std::chrono::seconds(1));
  const Time mid = t0 + 10 * byte_time; // 11 bytes of the first reply are out
  const Bytes rest(reply.begin() + 11, reply.end());
  const struct {
    const char *faults;
    std::string sent;
  } rows[] = {
      {"none", run(1.042, rest + reply)},
      {"delay=50", run(1.042, rest + reply)},
      {"drop-pending", run(0, reply)},
  };
  for (const auto &row : rows) {
    Device device;
    feed(device, {0xCD}, t0);
    take_due(device, mid);
    feed(device, {0xCD}, mid, faults_of(row.faults));
    EXPECT_EQ(sent(device, mid), row.sent) << row.faults;
  }
}

// The once-faults count the exchanges read with them; one without them arms them again.
TEST(DeviceModelReadout, OnceFaultsOverSeveralRequests) {
  struct Step {
    const char *faults;
    int32_t first_ms; // -1: no answer
  };
  const std::vector<Step> rows[] = {
      {{"late-once=600", 600}, {"late-once=600", -1}, {"none", 0}, {"late-once=600", 600}},
      {{"silent-once", -1},
       {"silent-once", 0},
       {"silent-once", 0},
       {"none", 0},
       {"silent-once", -1}},
  };
  for (const std::vector<Step> &steps : rows) {
    Device device;
    Time at = t0;
    for (size_t i = 0; i < steps.size(); ++i) {
      feed(device, {0xCD}, at, faults_of(steps[i].faults));
      const std::optional<Time> due = next_due(device);
      const int32_t first_ms =
          due ? static_cast<int32_t>(std::chrono::duration_cast<milliseconds>(*due - at).count())
              : -1;
      EXPECT_EQ(first_ms, steps[i].first_ms) << steps[0].faults << ", request " << i + 1;
      at += std::chrono::seconds(5);
      take_due(device, at);
    }
  }
}

TEST(SimFaults, AListWithAWordItDoesNotKnowIsRefused) {
  const struct {
    const char *list;
    const char *error;
  } rows[] = {
      {"silent,bogus", "unbekannte St\xF6rung: bogus"},
      {"delay", "unbekannte St\xF6rung: delay"},
      {"reply=ABC", "unbekannte St\xF6rung: reply=ABC"},
      {"late-once", "unbekannte St\xF6rung: late-once"},
      {"flip", "unbekannte St\xF6rung: flip"},
      {"flip=", "unbekannte St\xF6rung: flip="},
      {"flip=1.5", "unbekannte St\xF6rung: flip=1.5"},
      {"flip=-0.1", "unbekannte St\xF6rung: flip=-0.1"},
      {"flip=1e-3", "unbekannte St\xF6rung: flip=1e-3"},
      {"flip=0.1.2", "unbekannte St\xF6rung: flip=0.1.2"},
      {"flip=.", "unbekannte St\xF6rung: flip=."},
      {"drop=nan", "unbekannte St\xF6rung: drop=nan"},
      {"seed=-1", "unbekannte St\xF6rung: seed=-1"},
      {"seed=", "unbekannte St\xF6rung: seed="},
      {"seed=12x", "unbekannte St\xF6rung: seed=12x"},
      {"seed=4294967296", "unbekannte St\xF6rung: seed=4294967296"},
  };
  for (const auto &row : rows) {
    Faults faults;
    std::string error;
    EXPECT_FALSE(parse_faults(row.list, faults, error)) << row.list;
    EXPECT_EQ(error, row.error);
  }
  const Faults f = faults_of(" short, drop-head=3 completion-later hangup-after=-5\n");
  EXPECT_EQ(f.cut_tail, 1);
  EXPECT_EQ(f.cut_head, 3);
  EXPECT_TRUE(f.completion_later);
  EXPECT_EQ(f.completion_ms, 1600);
  EXPECT_EQ(f.hangup_after_ms, 0);
  EXPECT_EQ(f.flip, 0.0);
  EXPECT_EQ(f.seed, 1u);

  const Faults noisy = faults_of("flip=0.05,drop=.5 seed=4294967295");
  EXPECT_DOUBLE_EQ(noisy.flip, 0.05);
  EXPECT_EQ(noisy.drop, 0.5);
  EXPECT_EQ(noisy.seed, 4294967295u);
  EXPECT_EQ(faults_of("flip=1 drop=0. seed=0").flip, 1.0);
}

// What the line did to each of N bytes in turn: the bits it flipped, or 0x100 for a byte lost.
std::vector<int32_t> line_marks(LineNoise &noise, int32_t n) {
  std::vector<int32_t> marks;
  for (int32_t i = 0; i < n; ++i) {
    const auto sent = static_cast<uint8_t>(i * 37);
    uint8_t byte = sent;
    marks.push_back(carry_byte(noise, byte) ? byte ^ sent : 0x100);
  }
  return marks;
}

std::vector<int32_t> line_marks(const char *list, int32_t n) {
  LineNoise noise;
  set_noise(noise, faults_of(list));
  return line_marks(noise, n);
}

TEST(SimLineNoise, LosesOrFlipsOneBitWithTheChanceGiven) {
  constexpr int32_t n = 20000;
  const struct {
    const char *list;
    int32_t lost_min, lost_max, flipped_min, flipped_max;
  } rows[] = {
      {"none", 0, 0, 0, 0},
      {"flip=0 drop=0", 0, 0, 0, 0},
      {"flip=1", 0, 0, n, n},
      {"flip=0.05", 0, 0, 850, 1150},
      {"flip=0.05 seed=12345", 0, 0, 850, 1150},
      {"flip=0.001", 0, 0, 5, 40},
      {"drop=0.1", 1800, 2200, 0, 0},
      {"drop=1 flip=1", n, n, 0, 0},
  };
  for (const auto &row : rows) {
    int32_t lost = 0, flipped = 0;
    int32_t per_bit[8] = {};
    for (int32_t mark : line_marks(row.list, n)) {
      if (mark == 0x100) {
        ++lost;
      } else if (mark != 0) {
        ++flipped;
        ASSERT_EQ(mark & (mark - 1), 0) << row.list << ": more than one bit in " << mark;
        for (int32_t bit = 0; bit < 8; ++bit) {
          per_bit[bit] += (mark >> bit) & 1;
        }
      }
    }
    EXPECT_TRUE(lost >= row.lost_min && lost <= row.lost_max) << row.list << ": " << lost;
    EXPECT_TRUE(flipped >= row.flipped_min && flipped <= row.flipped_max)
        << row.list << ": " << flipped;
    // Each of the eight bits about as often as the others.
    for (int32_t bit = 0; bit < 8 && flipped >= 800; ++bit) {
      EXPECT_NEAR(per_bit[bit], flipped / 8, flipped / 8 / 4) << row.list << ", bit " << bit;
    }
  }
}

// A seed gives the same noise every run; a list read again goes on with it, so that two
// exchanges in a row never meet the same noise, and only another seed starts it afresh.
TEST(SimLineNoise, TheSeedAloneStartsTheGenerator) {
  const char *list = "flip=0.5 drop=0.1";
  const char *other_seed = "flip=0.5 drop=0.1 seed=2";
  const std::vector<int32_t> whole = line_marks(list, 3000);
  EXPECT_EQ(line_marks(list, 3000), whole);
  EXPECT_NE(line_marks(other_seed, 3000), whole);

  LineNoise noise;
  set_noise(noise, faults_of(list));
  std::vector<int32_t> read = line_marks(noise, 1000);
  set_noise(noise, faults_of(list));
  const std::vector<int32_t> again = line_marks(noise, 1000);
  EXPECT_NE(again, read);
  // 1 is the seed of a list without one: naming it starts nothing afresh.
  set_noise(noise, faults_of("flip=0.5 drop=0.1 seed=1"));
  read.insert(read.end(), again.begin(), again.end());
  const std::vector<int32_t> third = line_marks(noise, 1000);
  read.insert(read.end(), third.begin(), third.end());
  EXPECT_EQ(read, whole) << "reseeded by a list read again";

  set_noise(noise, faults_of(other_seed));
  EXPECT_EQ(line_marks(noise, 1000), line_marks(other_seed, 1000));
}

} // namespace
