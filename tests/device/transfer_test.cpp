// Programming and read-out end to end: the program's procedures on one side of a real serial
// link, the simulator on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/frames.h"
#include "device/serial.h"
#include "device/transfer.h"
#include "tests/device/sim_session.h"

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

const std::string upload_confirmed = "Bitmuster wurden auf das Ger\xE4t geladen !     ";
const std::string readout_accepted = "Bitmuster wurden vom Ger\xE4t geladen !     ";
const std::string incomplete = "Daten unvollst\xE4ndig!";
const std::string faulty = "Daten fehlerhaft!";
const std::string initial_pattern = "10101001101101100101010";

// The record of the initial window, byte by byte.
const Bytes initial_record = {0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00,
                              0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x17, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00};

Bytes bits(const std::string &text) {
  Bytes b;
  for (char c : text) {
    b.push_back(static_cast<uint8_t>(c - '0'));
  }
  return b;
}

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string hex(const Bytes &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

void expect_one_box(const std::vector<ShownBox> &boxes, const std::string &title,
                    const std::string &text, MessageIcon icon, const std::string &context) {
  std::string shown;
  for (const ShownBox &b : boxes) {
    shown += " [" + b.title + ": " + b.text + "]";
  }
  ASSERT_EQ(boxes.size(), 1u) << context << shown;
  EXPECT_EQ(boxes[0].title, title) << context;
  EXPECT_EQ(boxes[0].text, text) << context;
  EXPECT_EQ(boxes[0].icon, icon) << context;
  EXPECT_TRUE(boxes[0].icon_known) << context;
}

class Exchange : public ::testing::Test {
protected:
  void SetUp() override { init_memory_form(memory); }

  std::vector<ShownBox> upload(const std::string &faults) {
    set_sim_faults(faults);
    log_start = sim_received().size();
    watch_boxes_begin();
    program_device(form, sim_port(), buffers);
    return watch_boxes_end();
  }

  std::vector<ShownBox> read_out(const std::string &faults) {
    set_sim_faults(faults);
    watch_boxes_begin();
    read_out_device(form, sim_port(), buffers);
    return watch_boxes_end();
  }

  // What the simulator received during the last upload.
  Bytes sent() const {
    const Bytes all = sim_received();
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(log_start), all.end());
  }

  void set(ControlId id, const std::string &text) { set_field_text(form, id, text); }

  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
  WorkBuffers buffers{};
  size_t log_start = 0;
};

// A set-up whose record bytes are all 0 and whose patterns are empty has the checksum 0.
void make_zero_checksum_set_up(const ParameterForm &form) {
  for (ControlId id = control::start_condition_duration; id <= control::run_count; ++id) {
    set_field_text(form, id, "0");
  }
  set_field_text(form, control::pattern_ch1, "");
  set_field_text(form, control::pattern_ch2, "");
}

using Upload = Exchange;

TEST_F(Upload, ConfirmedUploadSendsTheFrameByteForByte) {
  set(control::pattern_ch1, " 12031 ");
  const auto boxes = upload("none");
  expect_one_box(boxes, "Info", upload_confirmed, MessageIcon::information, "confirmed");
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), " 101 ") << "digits 2 to 9 removed";
  Bytes record = initial_record;
  record[34] = 3;
  EXPECT_EQ(hex(sent()), hex(Bytes{start_mark} + record + bits("101") + bits(initial_pattern)));
}

TEST_F(Upload, EmptyAndFullPatterns) {
  std::string alternating;
  for (int i = 0; i < 255; ++i) {
    alternating += i % 2 == 0 ? '1' : '0';
  }
  struct Case {
    std::string pattern1, pattern2;
    size_t frame_size;
    Bytes tail;
  };
  const Case cases[] = {
      {"", "", 45, Bytes{empty_pattern_mark, empty_pattern_mark}},
      {std::string(255, '1'), alternating, 553, bits(std::string(255, '1')) + bits(alternating)},
  };
  for (const Case &c : cases) {
    set(control::pattern_ch1, c.pattern1);
    set(control::pattern_ch2, c.pattern2);
    const auto boxes = upload("none");
    expect_one_box(boxes, "Info", upload_confirmed, MessageIcon::information, c.pattern1);
    const Bytes frame = sent();
    ASSERT_EQ(frame.size(), c.frame_size);
    EXPECT_EQ(Bytes(frame.end() - static_cast<std::ptrdiff_t>(c.tail.size()), frame.end()), c.tail);
  }
}

TEST_F(Upload, ConfirmedWhenTheCompletionMarkComesInALaterBatch) {
  expect_one_box(upload("completion-later"), "Info", upload_confirmed, MessageIcon::information,
                 "later batch");
}

TEST_F(Upload, ConfirmedDespiteLineNoiseBeforeTheReply) {
  expect_one_box(upload("noise"), "Info", upload_confirmed, MessageIcon::information, "noise");
}

TEST_F(Upload, UnconfirmedUploadsShowNothing) {
  for (const char *faults : {"wrong-checksum", "silent", "late-checksum"}) {
    EXPECT_TRUE(upload(faults).empty()) << faults;
    EXPECT_EQ(sent().size(), 1u + 42 + 23 + 23) << faults;
  }
}

TEST_F(Upload, PatternBeyondItsBufferSendsNothing) {
  set(control::pattern_ch2, std::string(300, '1'));
  EXPECT_TRUE(upload("none").empty());
  EXPECT_TRUE(sent().empty());
}

using UploadBound = Exchange;

TEST_F(UploadBound, ChecksumZeroToASilentDeviceEndsAtTheBound) {
  make_zero_checksum_set_up(form);
  const auto begin = Clock::now();
  EXPECT_TRUE(upload("silent").empty());
  EXPECT_GE(Clock::now() - begin, std::chrono::seconds(5)) << "waited for the completion mark";
  EXPECT_EQ(hex(sent()),
            hex(Bytes{start_mark} + Bytes(42, 0) + Bytes{empty_pattern_mark, empty_pattern_mark}));
}

TEST_F(UploadBound, CompletionMarkThatNeverComesEndsAtTheBound) {
  const auto begin = Clock::now();
  EXPECT_TRUE(upload("completion-never").empty());
  EXPECT_GE(Clock::now() - begin, std::chrono::seconds(5));
}

using Readout = Exchange;

TEST_F(Readout, AcceptedReadoutWritesEveryField) {
  const std::pair<ControlId, const char *> set_up[] = {
      {control::start_condition_duration, "1234"},
      {control::delay_ch1, "5"},
      {control::delay_ch2, "6"},
      {control::zero_duration_ch1, "7"},
      {control::one_duration_ch1, "8"},
      {control::zero_duration_ch2, "9"},
      {control::one_duration_ch2, "10"},
      {control::run_count, "-11"},
      {control::pattern_ch1, "1100"},
      {control::pattern_ch2, "0111001"},
  };
  for (const auto &[id, text] : set_up) {
    set(id, text);
  }
  set_field_int(form, control::start_condition_ch1, 1);
  ASSERT_EQ(upload("none").size(), 1u);

  init_memory_form(memory);
  expect_one_box(read_out("none"), "Info", readout_accepted, MessageIcon::information, "read-out");
  for (const auto &[id, text] : set_up) {
    EXPECT_EQ(get_field_text(form, id), text) << id;
  }
  EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "1");
  EXPECT_EQ(get_field_text(form, control::start_condition_ch2), "0");
}

TEST_F(Readout, BothPatternsEmpty) {
  set(control::pattern_ch1, "");
  set(control::pattern_ch2, "  ");
  ASSERT_EQ(upload("none").size(), 1u);
  init_memory_form(memory);
  expect_one_box(read_out("none"), "Info", readout_accepted, MessageIcon::information, "empty");
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "");
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "");
}

TEST_F(Readout, AcceptedDespiteNoiseOrMoreThanABufferWaiting) {
  set(control::pattern_ch1, "111");
  ASSERT_EQ(upload("none").size(), 1u);
  for (const char *faults : {"noise", "long-reply"}) {
    init_memory_form(memory);
    expect_one_box(read_out(faults), "Info", readout_accepted, MessageIcon::information, faults);
    EXPECT_EQ(get_field_text(form, control::pattern_ch1), "111") << faults;
  }
}

TEST_F(Readout, RefusedSilentlyAndTheWindowKept) {
  // A duration of 202 puts a checksum begin mark into the record: the checksum text is then cut
  // from the record's bytes and does not agree.
  struct Case {
    const char *faults;
    const char *duration;
  };
  const Case cases[] = {{"wrong-checksum", "250"}, {"silent", "250"}, {"none", "202"}};
  for (const Case &c : cases) {
    init_memory_form(memory);
    set(control::zero_duration_ch1, c.duration);
    ASSERT_EQ(upload("none").size(), 1u) << c.faults;
    set(control::delay_ch1, "77");
    const MemoryForm before = memory;
    EXPECT_TRUE(read_out(c.faults).empty()) << c.faults;
    EXPECT_EQ(memory.text, before.text) << c.faults;
    EXPECT_EQ(memory.selection, before.selection) << c.faults;
  }
}

using ReadoutErrors = Exchange;

TEST_F(ReadoutErrors, EachErrorBoxAndTheWindowKept) {
  // Only pattern 1 is given, so that its own length decides.
  Bytes long_record = initial_record;
  put_int32_le(&long_record[34], 300);
  put_int32_le(&long_record[38], 0);
  Bytes short_record = long_record;
  put_int32_le(&short_record[34], 100);
  const Bytes checksum = {checksum_begin_mark, '3', '0', checksum_end_mark};
  struct Case {
    std::string faults;
    std::string title, text;
  };
  const Case cases[] = {
      {"short", "Fehler (3)", incomplete},
      {"reply=" + hex(Bytes{checksum_end_mark}), "Fehler (2)", incomplete},
      {"drop-head", "Fehler (1)", incomplete},
      {"mark-in-record", "Fehler", faulty},
      // A pattern reaching beyond the bytes received, and one longer than its buffer.
      {"reply=" + hex(Bytes{start_mark} + short_record + Bytes(10, 1) + checksum), "Fehler",
       faulty},
      {"reply=" + hex(Bytes{start_mark} + long_record + Bytes(300, 1) + checksum), "Fehler",
       faulty},
  };
  for (const Case &c : cases) {
    init_memory_form(memory);
    const MemoryForm before = memory;
    expect_one_box(read_out(c.faults), c.title, c.text, MessageIcon::none, c.faults);
    EXPECT_EQ(memory.text, before.text) << c.faults;
  }
}

using Link = Exchange;

TEST_F(Link, PortThatDoesNotExistIsSilent) {
#ifdef _WIN32
  const std::string missing = "COM199";
#else
  const std::string missing = "/dev/zaft1-no-such-port";
#endif
  EXPECT_FALSE(open_link(missing).has_value());
  set(control::pattern_ch1, "1291");
  watch_boxes_begin();
  program_device(form, missing, buffers);
  read_out_device(form, missing, buffers);
  EXPECT_TRUE(watch_boxes_end().empty());
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "11") << "cleaned even so";
}

TEST_F(Link, OpensAgainAtOnceAfterClose) {
  for (int i = 0; i < 3; ++i) {
    std::optional<SerialLink> link = open_link(sim_port());
    ASSERT_TRUE(link.has_value()) << i;
    close_link(*link);
  }
}

TEST_F(Link, WritesReadsAndCountsWaitingBytes) {
  std::optional<SerialLink> link = open_link(sim_port());
  ASSERT_TRUE(link.has_value());
  set_sim_faults("no-pace");
  EXPECT_EQ(write_link(*link, &readout_request_mark, 1), 1);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (bytes_waiting(*link) < 1 + 42 && Clock::now() < give_up) {
  }
  const int32_t waiting = bytes_waiting(*link);
  ASSERT_GE(waiting, 1 + 42);
  uint8_t buffer[1024];
  EXPECT_EQ(read_link(*link, buffer, 1), 1);
  EXPECT_EQ(buffer[0], start_mark);
  EXPECT_EQ(bytes_waiting(*link), waiting - 1);
  EXPECT_EQ(read_link(*link, buffer, 0), 0);
  close_link(*link);
}

#ifdef _WIN32
TEST_F(Link, PortNameIsCutTo59Characters) {
  const std::string name = sim_port_alias();
  ASSERT_EQ(name.size(), 59u);
  std::optional<SerialLink> link = open_link(name + "-beyond");
  ASSERT_TRUE(link.has_value()) << "what follows the 59th character is not used";
  close_link(*link);
  EXPECT_FALSE(open_link(name.substr(0, 58)).has_value());
}
#else
TEST_F(Link, PosixLinkIsRawAt9600AndKeepsXonXoff) {
  const int other = open(sim_port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(other, &before), 0);
  before.c_iflag |= IXON;
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag |= PARENB;
  ASSERT_EQ(tcsetattr(other, TCSANOW, &before), 0);

  std::optional<SerialLink> link = open_link(sim_port());
  ASSERT_TRUE(link.has_value()) << "a pseudo-terminal has no RTS line; the link opens anyway";
  termios now{};
  ASSERT_EQ(tcgetattr(link->fd, &now), 0);
  EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B9600));
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_NE(now.c_iflag & IXON, 0u) << "XON/XOFF stays as the port had it";

  now.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(other, TCSANOW, &now);
  close(other);
  close_link(*link);
}
#endif

} // namespace
