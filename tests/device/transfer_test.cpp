// Programming and read-out end to end: the program's procedures on one side of a real serial
// link, the simulator on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/frames.h"
#include "device/transfer.h"
#include "device/zaft1_line.h"
#include "line/serial_port.h"
#include "tests/device/sim_session.h"
#include "tests/support/held_port.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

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

#ifndef _WIN32
// Open descriptors of this process: no exchange may leave a link or a file open.
int open_descriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) {
      ++n;
    }
    closedir(d);
  }
  return n;
}
#endif

// Each exchange runs as the window runs it; the boxes it shows for each outcome are tested with
// the window (tests/ui).
class Exchange : public ::testing::Test {
protected:
  void SetUp() override {
#ifdef _WIN32
    // The window's process has user32. Under Wine a process without it was seen to lose the end
    // of a long reply read after the fixed pause (a 558-byte read-out stopped at 479 bytes: the
    // port showed no further byte for 30 ms), so the exchanges run in a process like the window's.
    LoadLibraryA("user32.dll");
#endif
    init_memory_form(memory);
    line_faults_before = sim_line_faults().size();
#ifndef _WIN32
    descriptors = open_descriptors();
#endif
  }

  void TearDown() override {
    EXPECT_EQ(sim_line_faults().substr(line_faults_before), "")
        << "the line was not set up as the device needs it";
#ifndef _WIN32
    EXPECT_EQ(open_descriptors(), descriptors) << "a link or file was left open";
#endif
  }

  TransferStatus upload(const std::string &faults) {
    set_sim_faults(faults);
    log_start = sim_received().size();
    last = program_device(form, sim_port(), buffers, {wait, trace, nullptr});
    return last.status;
  }

  TransferStatus read_out(const std::string &faults) {
    set_sim_faults(faults);
    last = read_out_device(form, sim_port(), buffers, {wait, trace, nullptr});
    return last.status;
  }

  // What the simulator received during the last upload.
  Bytes sent() const {
    const Bytes all = sim_received();
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(log_start), all.end());
  }

  void set(ControlId id, const std::string &text) { set_field_text(form, id, text); }

  // Uploads the form as it is and reads it back into a fresh form: every field must come back.
  // Patterns are given without blanks, which the read-out cannot bring back.
  void expect_round_trip(const std::string &context, const std::string &readout_faults = "none") {
    ASSERT_EQ(upload("none"), TransferStatus::confirmed) << context;
    const MemoryForm sent_form = memory;
    for (ControlId id = control::start_condition_duration; id <= control::pattern_ch2; ++id) {
      set(id, "");
    }
    EXPECT_EQ(read_out(readout_faults), TransferStatus::accepted) << context;
    EXPECT_EQ(memory.text, sent_form.text) << context;
    EXPECT_EQ(memory.selection, sent_form.selection) << context;
  }

  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
  WorkBuffers buffers{};
  size_t log_start = 0;
  TransferOutcome last{};
  LineTrace *trace = nullptr; // the exchanges' trace, when a test keeps one
  ReplyWait wait = ReplyWait::fixed_pause;
  size_t line_faults_before = 0;
#ifndef _WIN32
  int descriptors = 0;
#endif
};

std::string alternating_bits(size_t n) {
  std::string bits;
  for (size_t i = 0; i < n; ++i) {
    bits += i % 2 == 0 ? '1' : '0';
  }
  return bits;
}

// A reply that comes after the program stopped listening still reaches the line, as a real
// device's would; the next exchange must not begin while it is under way.
void let_the_late_reply_pass() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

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
  set(control::pattern_ch2, "9108");
  EXPECT_EQ(upload("none"), TransferStatus::confirmed);
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), " 101 ") << "digits 2 to 9 removed";
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "10") << "on both channels";
  Bytes record = initial_record;
  record[34] = 3;
  record[38] = 2;
  EXPECT_EQ(hex(sent()), hex(Bytes{start_mark} + record + bits("101") + bits("10")));
}

TEST_F(Upload, EmptyAndFullPatterns) {
  const std::string alternating = alternating_bits(255);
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
    EXPECT_EQ(upload("none"), TransferStatus::confirmed) << c.pattern1;
    const Bytes frame = sent();
    ASSERT_EQ(frame.size(), c.frame_size);
    EXPECT_EQ(Bytes(frame.end() - static_cast<std::ptrdiff_t>(c.tail.size()), frame.end()), c.tail);
  }
}

TEST_F(Upload, ConfirmedWhenTheCompletionMarkComesInALaterBatch) {
  EXPECT_EQ(upload("completion-later"), TransferStatus::confirmed);
}

TEST_F(Upload, ConfirmedDespiteLineNoiseBeforeTheReply) {
  EXPECT_EQ(upload("noise"), TransferStatus::confirmed);
}

// The reply is looked at once, 500 ms after the frame: a reply that begins a little before then
// confirms, one that begins a little after does not.
TEST_F(Upload, ReplyCountsOnlyWithinThePause) {
  EXPECT_EQ(upload("delay=400"), TransferStatus::confirmed);
  EXPECT_EQ(upload("delay=600"), TransferStatus::no_reply);
  let_the_late_reply_pass();
}

TEST_F(Upload, UnconfirmedUploadsSayWhy) {
  struct Case {
    const char *faults;
    TransferStatus status;
  };
  const Case cases[] = {{"wrong-checksum", TransferStatus::checksum_mismatch},
                        {"silent", TransferStatus::no_reply},
                        {"late-checksum", TransferStatus::no_reply}};
  for (const Case &c : cases) {
    EXPECT_EQ(upload(c.faults), c.status) << c.faults;
    EXPECT_EQ(sent().size(), 1u + 42 + 23 + 23) << c.faults;
    let_the_late_reply_pass();
  }
  EXPECT_EQ(last.checksum, 30) << "the initial set-up's checksum";
}

TEST_F(Upload, WrongChecksumReportsBothValues) {
  upload("wrong-checksum");
  EXPECT_EQ(last.status, TransferStatus::checksum_mismatch);
  EXPECT_EQ(last.checksum, 30);
  EXPECT_EQ(last.device_checksum, 31);
}

// A set-up whose record bytes are all 0 and whose patterns are empty has the checksum 0, which
// a reply without a checksum text must not confirm.
TEST_F(Upload, NoChecksumTextIsNoConfirmation) {
  const std::string completion = hex(Bytes{completion_mark});
  const std::string empty_text =
      hex(Bytes{checksum_begin_mark, checksum_end_mark, completion_mark});
  struct Case {
    std::string faults;
    TransferStatus status;
  };
  const Case cases[] = {{"reply=" + completion, TransferStatus::no_checksum_text},
                        {"reply=" + empty_text, TransferStatus::no_checksum_text},
                        {"silent", TransferStatus::no_reply}};
  for (const Case &c : cases) {
    make_zero_checksum_set_up(form);
    EXPECT_EQ(upload(c.faults), c.status) << c.faults;
    EXPECT_EQ(last.checksum, 0) << c.faults;
  }
  make_zero_checksum_set_up(form);
  EXPECT_EQ(upload("none"), TransferStatus::confirmed)
      << "the device's own checksum text 0 confirms";
}

TEST_F(Upload, PatternLongerThanTheDeviceHoldsSendsNothing) {
  for (size_t length : {256u, 300u}) {
    init_memory_form(memory);
    set(control::pattern_ch2, std::string(length, '1'));
    EXPECT_EQ(upload("none"), TransferStatus::pattern_does_not_fit) << length;
    EXPECT_TRUE(sent().empty()) << length;
  }
}

using UploadBound = Exchange;

TEST_F(UploadBound, CompletionMarkThatNeverComesEndsAtTheBound) {
  const auto begin = Clock::now();
  EXPECT_EQ(upload("completion-never"), TransferStatus::not_completed);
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
  expect_round_trip("every field");
}

TEST_F(Readout, BothPatternsEmpty) {
  set(control::pattern_ch1, "");
  set(control::pattern_ch2, "");
  expect_round_trip("empty patterns");
}

// 1 + 42 + 255 + 255 + 1 + 3 + 1 = 558 bytes at 9600 baud: the reply outlasts the pause and is
// read on until it is whole.
TEST_F(Readout, TwoFullPatternsReadBackAtLineSpeed) {
  set(control::pattern_ch1, std::string(255, '1'));
  set(control::pattern_ch2, alternating_bits(255));
  expect_round_trip("two 255-bit patterns");
}

// A duration of 202 or 203 holds a checksum mark in the record, 51712 (0xCA00) in its second
// byte, a pattern of 202 bits in its length; 0x11 and 0x13 are the XON/XOFF characters.
TEST_F(Readout, RecordsHoldingMarkBytesReadBack) {
  struct Case {
    ControlId id;
    std::string text;
  };
  const Case cases[] = {
      {control::zero_duration_ch1, "202"},
      {control::one_duration_ch1, "203"},
      {control::zero_duration_ch2, "459"},
      {control::one_duration_ch2, "51712"},
      {control::delay_ch1, "200"},
      {control::delay_ch2, "206"},
      {control::run_count, "-13568"},              // 0xFFFFCB00
      {control::start_condition_duration, "4881"}, // 0x1311
      {control::pattern_ch1, std::string(202, '1')},
      {control::pattern_ch2, alternating_bits(203)},
  };
  for (const Case &c : cases) {
    init_memory_form(memory);
    set(c.id, c.text);
    expect_round_trip("field " + std::to_string(c.id) + " = " + c.text.substr(0, 8));
  }
}

TEST_F(Readout, AcceptedDespiteNoiseOrMoreThanABufferWaiting) {
  set(control::pattern_ch1, "111");
  ASSERT_EQ(upload("none"), TransferStatus::confirmed);
  for (const char *faults : {"noise", "long-reply"}) {
    init_memory_form(memory);
    EXPECT_EQ(read_out(faults), TransferStatus::accepted) << faults;
    EXPECT_EQ(get_field_text(form, control::pattern_ch1), "111") << faults;
  }
}

// The first look at the queue is 500 ms after the request: a reply that has begun by then is
// read whole, one that begins later is not seen.
TEST_F(Readout, ReplyMustBeginWithinThePause) {
  set(control::delay_ch1, "42");
  expect_round_trip("reply after 400 ms", "delay=400");
  EXPECT_EQ(read_out("delay=600"), TransferStatus::no_reply);
  let_the_late_reply_pass();
}

// Another program may leave software flow control on the port; the link must turn it off, or
// the record's bytes 0x11 and 0x13 vanish on the way in.
TEST_F(Readout, XonXoffLeftOnThePortDoesNotEatRecordBytes) {
  set(control::start_condition_duration, "4881"); // 11 13 00 00
  set(control::delay_ch1, "4881");
  ASSERT_EQ(upload("none"), TransferStatus::confirmed);
#ifdef _WIN32
  HANDLE port = CreateFileA(("\\\\.\\" + sim_port()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.fOutX = 1;
  dcb.fInX = 1;
  ASSERT_TRUE(SetCommState(port, &dcb));
  CloseHandle(port);
#else
  const int other = open(sim_port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(other, &tio), 0);
  tio.c_iflag |= IXON | IXOFF;
  ASSERT_EQ(tcsetattr(other, TCSANOW, &tio), 0);
  close(other);
#endif
  init_memory_form(memory);
  EXPECT_EQ(read_out("none"), TransferStatus::accepted);
  EXPECT_EQ(get_field_text(form, control::start_condition_duration), "4881");
  EXPECT_EQ(get_field_text(form, control::delay_ch1), "4881");
}

TEST_F(Readout, RefusedAndTheWindowKept) {
  struct Case {
    const char *faults;
    TransferStatus status;
  };
  const Case cases[] = {{"wrong-checksum", TransferStatus::checksum_mismatch},
                        {"silent", TransferStatus::no_reply}};
  for (const Case &c : cases) {
    init_memory_form(memory);
    ASSERT_EQ(upload("none"), TransferStatus::confirmed) << c.faults;
    set(control::delay_ch1, "77");
    const MemoryForm before = memory;
    EXPECT_EQ(read_out(c.faults), c.status) << c.faults;
    EXPECT_EQ(memory.text, before.text) << c.faults;
    EXPECT_EQ(memory.selection, before.selection) << c.faults;
  }
}

using ReadoutErrors = Exchange;

TEST_F(ReadoutErrors, EachErrorAndTheWindowKept) {
  // Only pattern 1 is given, so that its own length decides.
  Bytes long_record = initial_record;
  put_int32_le(&long_record[34], 300);
  put_int32_le(&long_record[38], 0);
  Bytes short_record = long_record;
  put_int32_le(&short_record[34], 100);
  const Bytes checksum = {checksum_begin_mark, '3', '0', checksum_end_mark};
  struct Case {
    std::string faults;
    TransferStatus status;
  };
  const Case cases[] = {
      {"short", TransferStatus::missing_end_mark},
      {"reply=" + hex(Bytes{checksum_end_mark}), TransferStatus::missing_begin_mark},
      {"drop-head", TransferStatus::missing_start_mark},
      // Cut short, the reply is not well formed: the end mark in its record is taken for one.
      {"mark-in-record short", TransferStatus::marks_out_of_order},
      // A pattern reaching beyond the bytes received, and one longer than its buffer.
      {"reply=" + hex(Bytes{start_mark} + short_record + Bytes(10, 1) + checksum),
       TransferStatus::out_of_range},
      {"reply=" + hex(Bytes{start_mark} + long_record + Bytes(300, 1) + checksum),
       TransferStatus::out_of_range},
  };
  for (const Case &c : cases) {
    init_memory_form(memory);
    const MemoryForm before = memory;
    EXPECT_EQ(read_out(c.faults), c.status) << c.faults;
    EXPECT_EQ(memory.text, before.text) << c.faults;
  }
}

TEST_F(ReadoutErrors, WellFormedReplyWithAnEndMarkInItsRecordIsAccepted) {
  init_memory_form(memory);
  EXPECT_EQ(read_out("mark-in-record"), TransferStatus::accepted);
  EXPECT_EQ(get_field_text(form, control::start_condition_duration), "971") << "0x03CB";
}

// The bytes of one direction in a trace, in order.
Bytes traced(const LineTrace &log, TraceDirection direction) {
  Bytes bytes;
  for (int32_t i = 0; i < log.entry_count; ++i) {
    const LineTraceEntry &e = log.entries[static_cast<size_t>(i)];
    if (e.direction == direction) {
      bytes.insert(bytes.end(), log.bytes.begin() + e.offset,
                   log.bytes.begin() + e.offset + e.count);
    }
  }
  return bytes;
}

using Answers = Exchange;

// Waiting on answers ends an exchange as soon as its reply is settled, and judges every reply as
// the fixed pause does: the same status for each of the device's behaviours, both directions,
// but for an upload reply that no device sends, which only the window's one look takes as it is.
TEST_F(Answers, WaitingOnAnswersJudgesEveryReplyAsThePauseDoes) {
  struct Case {
    bool upload;
    const char *faults;
    TransferStatus status;
    std::optional<TransferStatus> answered{}; // waiting on answers, where it differs
  };
  const Case cases[] = {
      {true, "none", TransferStatus::confirmed},
      // Bytes before the checksum, or between it and the completion mark: a refusal counts
      // only in the device's own form, a confirmation as the window takes it.
      {true, "noise", TransferStatus::confirmed},
      {true, "noise wrong-checksum", TransferStatus::checksum_mismatch,
       TransferStatus::garbled_reply},
      {true, "completion-later=800", TransferStatus::confirmed},
      {true, "delay=400", TransferStatus::confirmed},
      {true, "delay=600", TransferStatus::no_reply},
      {true, "wrong-checksum", TransferStatus::checksum_mismatch},
      {true, "reply=55", TransferStatus::no_checksum_text},
      {true, "silent", TransferStatus::no_reply},
      {false, "none", TransferStatus::accepted},
      {false, "noise", TransferStatus::accepted},
      {false, "long-reply", TransferStatus::accepted},
      {false, "delay=400", TransferStatus::accepted},
      {false, "delay=600", TransferStatus::no_reply},
      {false, "wrong-checksum", TransferStatus::checksum_mismatch},
      {false, "short", TransferStatus::missing_end_mark},
      {false, "drop-head", TransferStatus::missing_start_mark},
      {false, "mark-in-record", TransferStatus::accepted},
  };
  for (const ReplyWait w : {ReplyWait::fixed_pause, ReplyWait::until_answered}) {
    wait = w;
    for (const Case &c : cases) {
      init_memory_form(memory);
      c.upload ? upload(c.faults) : read_out(c.faults);
      const std::string context = std::string(c.upload ? "upload " : "read-out ") + c.faults +
                                  (w == ReplyWait::fixed_pause ? ", fixed pause" : ", answers");
      const TransferStatus expected =
          w == ReplyWait::until_answered && c.answered ? *c.answered : c.status;
      EXPECT_EQ(transfer_status_name(last.status), std::string(transfer_status_name(expected)))
          << context;
      // What comes after the exchange has ended must not reach the next one.
      if (std::string(c.faults) == "delay=600" || expected == TransferStatus::garbled_reply) {
        let_the_late_reply_pass();
      }
    }
  }
}

using LineFaults = Exchange;

// A reply that came after the program had stopped listening stays on the line; the next
// exchange, which gets no answer, must not take it for its own.
TEST_F(LineFaults, ALateReplyOfAnEarlierExchangeNeverCounts) {
  EXPECT_EQ(upload("late-once=700"), TransferStatus::no_reply);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(upload("late-once=700"), TransferStatus::no_reply)
      << "the late confirmation of the first upload";

  ASSERT_EQ(upload("none"), TransferStatus::confirmed);
  set(control::delay_ch1, "77");
  const MemoryForm before = memory;
  EXPECT_EQ(read_out("late-once=700"), TransferStatus::no_reply);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(read_out("late-once=700"), TransferStatus::no_reply)
      << "the late reply of the first read-out";
  EXPECT_EQ(memory.text, before.text);
}

// Sets the simulator deaf and waits until its line takes nothing: a write of one byte then
// runs into its time-out.
void make_the_device_deaf() {
  set_sim_faults("deaf");
  for (int attempt = 0; attempt < 100; ++attempt) {
    Line probe = open_serial_line(sim_port(), zaft1_line);
    ASSERT_TRUE(line_is_open(probe));
    const uint8_t nothing = 0;
    const int32_t written = line_write(probe, &nothing, 1);
    line_close(probe);
    if (written == 0) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << "the simulator never went deaf";
}

// The first part that the port does not take whole ends the exchange: what went out is the
// frame's beginning, nothing after a gap.
TEST_F(LineFaults, APortThatTakesNothingEndsTheExchangeAtOnce) {
  set(control::pattern_ch1, std::string(255, '1'));
  ASSERT_NO_FATAL_FAILURE(make_the_device_deaf());
  auto log = std::make_unique<LineTrace>();
  log->start = LineClock::now();
  trace = log.get();
  const TransferStatus upload_status = upload("deaf");
  read_out("deaf");
  trace = nullptr;
  EXPECT_EQ(upload_status, TransferStatus::line_failed);
  EXPECT_EQ(last.status, TransferStatus::line_failed);
  Bytes record = initial_record;
  record[34] = 255;
  const Bytes frame =
      Bytes{start_mark} + record + bits(std::string(255, '1')) + bits(initial_pattern);
  const Bytes written = traced(*log, TraceDirection::written);
  ASSERT_LT(written.size(), frame.size());
  EXPECT_EQ(hex(written), hex(Bytes(frame.begin(), frame.begin() + written.size())));

  set_sim_faults("none");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(upload("none"), TransferStatus::confirmed) << "the device listens again";
}

TEST_F(LineFaults, ALineThatHangsUpEndsTheExchange) {
  EXPECT_EQ(upload("silent hangup-after=100"), TransferStatus::line_failed);
  EXPECT_EQ(read_out("silent hangup-after=100"), TransferStatus::line_failed);
  // The adapter is plugged in again: the port opens on the new line and the device answers.
  EXPECT_EQ(upload("none"), TransferStatus::confirmed) << "plugged in again";
}

using Link = Exchange;

TEST_F(Link, PortThatDoesNotExistIsNotOpened) {
#ifdef _WIN32
  const std::string missing = "COM199";
#else
  const std::string missing = "/dev/zaft1-no-such-port";
#endif
  EXPECT_FALSE(line_is_open(open_serial_line(missing, zaft1_line)));
  set(control::pattern_ch1, "1291");
  const TransferOutcome upload = program_device(form, missing, buffers);
  const TransferOutcome readout = read_out_device(form, missing, buffers);
  for (const TransferOutcome &o : {upload, readout}) {
    EXPECT_EQ(o.status, TransferStatus::port_not_opened);
    EXPECT_FALSE(o.failure.system_reason.empty()) << "the system's reason is given";
  }
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "11") << "cleaned even so";
}

TEST_F(Link, OpensAgainAtOnceAfterClose) {
  for (int i = 0; i < 3; ++i) {
    Line line = open_serial_line(sim_port(), zaft1_line);
    ASSERT_TRUE(line_is_open(line)) << i;
    line_close(line);
  }
}

// Two runs of this program on one port would interleave their frames: the second is kept out,
// as root too, where the terminal's exclusive mode keeps nobody out.
TEST_F(Link, OurOwnSecondOpenOfAPortIsBusy) {
  Line first = open_serial_line(sim_port(), zaft1_line);
  ASSERT_TRUE(line_is_open(first));
  const Line second = open_serial_line(sim_port(), zaft1_line);
#ifdef _WIN32
  // Windows refuses a second open of a port opened without sharing; Wine lets it through.
  if (line_is_open(second)) {
    GTEST_SKIP() << "this system lets a second open of a serial port through";
  }
#endif
  EXPECT_FALSE(line_is_open(second));
  EXPECT_EQ(second.failure.kind, LineFailureKind::port_busy);
  line_close(first);
  EXPECT_TRUE(line_is_open(open_serial_line(sim_port(), zaft1_line))) << "free once closed";
}

TEST_F(Link, WritesReadsWaitsAndCountsWaitingBytes) {
  Line line = open_serial_line(sim_port(), zaft1_line);
  ASSERT_TRUE(line_is_open(line));
  EXPECT_EQ(line_wait(line, 20), 0) << "nothing sent, nothing waiting";
  set_sim_faults("no-pace");
  EXPECT_EQ(line_write(line, &readout_request_mark, 1), 1);
  ASSERT_GT(line_wait(line, 5000), 0);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (line_bytes_waiting(line) < 1 + 42 && Clock::now() < give_up) {
    line_wait(line, 10);
  }
  const int32_t waiting = line_bytes_waiting(line);
  ASSERT_GE(waiting, 1 + 42);
  uint8_t buffer[1024];
  EXPECT_EQ(line_read(line, buffer, 1), 1);
  EXPECT_EQ(buffer[0], start_mark);
  EXPECT_EQ(line_bytes_waiting(line), waiting - 1);
  EXPECT_EQ(line_wait(line, 0), waiting - 1) << "bytes already waiting";
  EXPECT_EQ(line_read(line, buffer, 0), 0);
  line_close(line);
}

TEST_F(Link, TraceSeesEveryByteWrittenAndRead) {
  ASSERT_EQ(upload("none"), TransferStatus::confirmed);
  auto log = std::make_unique<LineTrace>();
  log->start = LineClock::now();
  trace = log.get();
  read_out("none");
  trace = nullptr;
  EXPECT_EQ(last.status, TransferStatus::accepted);
  EXPECT_EQ(hex(traced(*log, TraceDirection::written)), hex(Bytes{readout_request_mark}));
  EXPECT_EQ(hex(traced(*log, TraceDirection::read)),
            hex(Bytes{start_mark} + initial_record + bits(initial_pattern) + bits(initial_pattern) +
                Bytes{checksum_begin_mark, '3', '0', checksum_end_mark}));
  for (int32_t i = 1; i < log->entry_count; ++i) {
    EXPECT_GE(log->entries[static_cast<size_t>(i)].milliseconds,
              log->entries[static_cast<size_t>(i - 1)].milliseconds);
  }
  EXPECT_EQ(log->lost_bytes, 0);
  const int32_t entries = log->entry_count;
  read_out("none");
  EXPECT_EQ(log->entry_count, entries) << "an exchange without a log records nothing";
}

TEST_F(Link, APortThatAnotherProgramHoldsIsBusyAndNothingIsSent) {
  {
    if (!HeldPort::system_keeps_one_opener(sim_port())) {
      GTEST_SKIP() << "this system lets a second program open a serial port that one holds";
    }
    HeldPort other(sim_port());
    ASSERT_TRUE(other.held());
    const size_t before = sim_received().size();
    const TransferOutcome upload = program_device(form, sim_port(), buffers);
    const TransferOutcome readout = read_out_device(form, sim_port(), buffers);
    for (const TransferOutcome &o : {upload, readout}) {
      EXPECT_EQ(o.status, TransferStatus::port_busy);
      EXPECT_FALSE(o.failure.system_reason.empty()) << "the system's reason is given";
    }
    EXPECT_EQ(sim_received().size(), before) << "nothing reached the device";
  }
  EXPECT_EQ(upload("none"), TransferStatus::confirmed)
      << "free again once the other program let go";
}

// The simulator's end of the line closes as a pulled-out adapter's would: every operation tells
// the failure apart from a quiet line.
TEST_F(Link, AHangUpIsAFailureNotSilence) {
  Line line = open_serial_line(sim_port(), zaft1_line);
  ASSERT_TRUE(line_is_open(line));
  set_sim_faults("silent hangup-after=50");
  ASSERT_EQ(line_write(line, &readout_request_mark, 1), 1);
  EXPECT_EQ(line_wait(line, 5000), line_broken);
  EXPECT_EQ(line_bytes_waiting(line), line_broken);
  uint8_t byte = 0;
  EXPECT_EQ(line_read(line, &byte, 1), line_broken);
  EXPECT_FALSE(line_pause(line, 1000));
  line_close(line);
}

#ifdef _WIN32
TEST_F(Link, PortNameIsCutTo59Characters) {
  const std::string name = sim_port_alias();
  ASSERT_EQ(name.size(), 59u);
  Line line = open_serial_line(name + "-beyond", zaft1_line);
  ASSERT_TRUE(line_is_open(line)) << "what follows the 59th character is not used";
  line_close(line);
  EXPECT_FALSE(line_is_open(open_serial_line(name.substr(0, 58), zaft1_line)));
}

TEST_F(Link, LineIsBinaryCleanWhateverThePortHeld) {
  HANDLE port = CreateFileA(("\\\\.\\" + sim_port()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB before{};
  before.DCBlength = sizeof before;
  ASSERT_TRUE(GetCommState(port, &before));
  before.fOutX = before.fInX = 1;
  before.fOutxDsrFlow = before.fDsrSensitivity = 1;
  before.fNull = before.fErrorChar = 1;
  before.fOutxCtsFlow = 1;
  before.fRtsControl = RTS_CONTROL_HANDSHAKE;
  before.Parity = EVENPARITY;
  before.BaudRate = CBR_19200;
  SetCommState(port, &before);
  CloseHandle(port);

  Line line = open_serial_line(sim_port(), zaft1_line);
  ASSERT_TRUE(line_is_open(line));
  line_close(line);
  // The port keeps its state when the line closes; the line's own handle is its own.
  port = CreateFileA(("\\\\.\\" + sim_port()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB now{};
  now.DCBlength = sizeof now;
  ASSERT_TRUE(GetCommState(port, &now));
  CloseHandle(port);
  EXPECT_EQ(now.BaudRate, static_cast<DWORD>(CBR_9600));
  EXPECT_EQ(now.ByteSize, 8);
  EXPECT_EQ(now.Parity, NOPARITY);
  EXPECT_EQ(now.StopBits, ONESTOPBIT);
  EXPECT_EQ(now.fOutX, 0u);
  EXPECT_EQ(now.fInX, 0u);
  EXPECT_EQ(now.fOutxCtsFlow, 0u);
  EXPECT_EQ(now.fOutxDsrFlow, 0u);
  EXPECT_EQ(now.fNull, 0u);
  // The RTS line is not compared: a pseudo-terminal has none, and Wine then reports it enabled.
}
#else
TEST_F(Link, PosixLinkIsRawAt9600WhateverThePortHeld) {
  const int other = open(sim_port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(other, &before), 0);
  const termios clean = before;
  before.c_iflag |= IXON | IXOFF | IXANY | ISTRIP | ICRNL;
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag |= PARENB | CRTSCTS;
  ASSERT_EQ(tcsetattr(other, TCSANOW, &before), 0);

  Line line = open_serial_line(sim_port(), zaft1_line);
  ASSERT_TRUE(line_is_open(line)) << "a pseudo-terminal has no RTS line; the line opens anyway";
  // The terminal's settings are one for all who have it open.
  termios now{};
  ASSERT_EQ(tcgetattr(other, &now), 0);
  EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B9600));
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY | ISTRIP | ICRNL), 0u);

  line_close(line);
  tcsetattr(other, TCSANOW, &clean);
  close(other);
}
#endif

} // namespace
