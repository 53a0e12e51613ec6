// The exchanges over a line in memory, against a scripted device: what they send, how they wait
// and what they conclude, without a port or a simulator, in milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/record.h"
#include "device/frames.h"
#include "device/transfer.h"
#include "device/zaft1_line.h"
#include "line/memory_line.h"
#include "tests/device/scripted_zaft.h"

namespace {

using std::chrono::milliseconds;

// A device that takes what comes and, once it has count bytes, answers the reply: after the
// delay, counted from when the last byte can have reached it at 9600 baud when at_line_speed,
// and paced at 9600 baud when paced.
struct ScriptedDevice {
  size_t count;
  Bytes reply;
  milliseconds delay;
  bool at_line_speed;
  bool paced;
  Bytes received;
  LineClock::time_point first{};
  bool answered;
  milliseconds line_error_after{-1};   // after the reply has begun; -1: none
  bool hangs_up_at_first_byte = false; // the line ends as the first bytes reach the device
};

void device_receives(void *context, const uint8_t *bytes, int32_t count,
                     MemoryPeerControl &control) {
  auto &d = *static_cast<ScriptedDevice *>(context);
  if (d.received.empty()) {
    d.first = control.now;
    if (d.hangs_up_at_first_byte) {
      memory_end(control, milliseconds(0), LineFailureKind::line_down);
    }
  }
  d.received.insert(d.received.end(), bytes, bytes + count);
  if (d.answered || d.received.size() < d.count) {
    return;
  }
  d.answered = true;
  const auto arrival = d.at_line_speed
                           ? d.first + line_time(zaft1_line, static_cast<int32_t>(d.count))
                           : control.now;
  const auto byte_time = d.paced ? line_time(zaft1_line, 1) : LineClock::duration{};
  memory_send(control, arrival - control.now + d.delay, d.reply.data(),
              static_cast<int32_t>(d.reply.size()), byte_time);
  if (d.line_error_after >= milliseconds(0)) {
    memory_report_line_error(control, arrival - control.now + d.delay + d.line_error_after);
  }
}

MemoryPeer peer_of(ScriptedDevice &device) {
  return MemoryPeer{device_receives, &device, false, {}, {}, LineFailureKind::none, {}};
}

MemoryPeer current_peer{};
Line open_current_peer(const std::string &, const LineSettings &, int32_t, int32_t) {
  return open_memory_line(current_peer);
}
constexpr LineOpener memory_opener{open_current_peer, 0, 0};

struct Fixture : ::testing::Test {
  void SetUp() override { init_memory_form(memory); }

  // The form's upload: the frame and its checksum, as the device must see them.
  Bytes frame(int32_t &checksum) {
    MemoryForm copy = memory;
    const ParameterForm f = memory_form(copy);
    strip_pattern_digits(f);
    DeviceRecord record{};
    BitPattern p1{}, p2{};
    record_from_form(f, record);
    const int32_t l1 = pattern_from_form(f, 1, p1);
    const int32_t l2 = pattern_from_form(f, 2, p2);
    checksum = transfer_checksum(record, p1.data(), l1, p2.data(), l2);
    const UploadFrame u = encode_upload_frame(record, p1, l1, p2, l2);
    return Bytes(u.bytes.begin(), u.bytes.begin() + u.size);
  }

  TransferOutcome program(ScriptedDevice &device, ReplyWait wait) {
    current_peer = peer_of(device);
    const ExchangeOptions options{wait, nullptr, &memory_opener};
    return program_device(memory_form(memory), "memory", buffers, options);
  }

  TransferOutcome read_out(ScriptedDevice &device, ReplyWait wait) {
    current_peer = peer_of(device);
    const ExchangeOptions options{wait, nullptr, &memory_opener};
    return read_out_device(memory_form(memory), "memory", buffers, options);
  }

  MemoryForm memory{};
  WorkBuffers buffers{};
};

using MemoryUpload = Fixture;

TEST_F(MemoryUpload, EachReplyHasItsOutcome) {
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  const Bytes confirmed = checksum_text(checksum) + Bytes{completion_mark};
  struct Case {
    const char *what;
    Bytes reply;
    milliseconds delay;
    TransferStatus status;
  };
  const Case cases[] = {
      {"confirmed", confirmed, milliseconds(5), TransferStatus::confirmed},
      {"another checksum", checksum_text(checksum + 1), milliseconds(5),
       TransferStatus::checksum_mismatch},
      {"no checksum text", Bytes{'x', completion_mark}, milliseconds(5),
       TransferStatus::no_checksum_text},
      {"after the pause", confirmed, milliseconds(700), TransferStatus::no_reply},
      {"nothing", Bytes{}, milliseconds(5), TransferStatus::no_reply},
  };
  for (ReplyWait wait : {ReplyWait::fixed_pause, ReplyWait::until_answered}) {
    for (const Case &c : cases) {
      ScriptedDevice device{sent.size(), c.reply, c.delay, false, false, {}, {}, false};
      const TransferOutcome o = program(device, wait);
      EXPECT_EQ(o.status, c.status) << c.what;
      EXPECT_EQ(device.received, sent) << c.what << ": the frame as it is, and nothing else";
      EXPECT_EQ(o.checksum, checksum) << c.what;
    }
  }
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Waiting on answers, a reply refuses only in the form a device sends it: the begin mark,
// decimal digits, the end mark, the completion mark, and nothing else. Any other reply whose
// checksum differs is garbled: the device did not send it. A checksum that agrees confirms as in
// the window, which reads the checksum text of whatever its one look found, as it always did:
// the read-back checks the upload.
TEST_F(MemoryUpload, OnlyAReplyInTheDevicesOwnFormRefusesOrConfirms) {
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  ASSERT_EQ(checksum, 30) << "the initial set-up's";
  const Bytes ce{completion_mark};
  const Bytes own = checksum_text(checksum) + ce;
  const Bytes other = checksum_text(checksum + 1) + ce;
  const auto marked = [&](const std::string &text) {
    return Bytes{checksum_begin_mark} + text_bytes(text) + Bytes{checksum_end_mark} + ce;
  };
  struct Case {
    const char *what;
    Bytes reply;
    TransferStatus window; // after the fixed pause
    TransferStatus answered;
  };
  const Case cases[] = {
      {"exact", own, TransferStatus::confirmed, TransferStatus::confirmed},
      {"exact, another checksum", other, TransferStatus::checksum_mismatch,
       TransferStatus::checksum_mismatch},
      {"another checksum, no completion mark", checksum_text(checksum + 1),
       TransferStatus::checksum_mismatch, TransferStatus::checksum_mismatch},
      {"a leading zero", marked("030"), TransferStatus::confirmed, TransferStatus::confirmed},
      {"with a sign", marked("-12"), TransferStatus::checksum_mismatch,
       TransferStatus::garbled_reply},
      {"with a plus sign", marked("+30"), TransferStatus::confirmed, TransferStatus::confirmed},
      {"digits after a space", marked(" 30"), TransferStatus::confirmed, TransferStatus::confirmed},
      {"digits with a space between", marked("3 0"), TransferStatus::checksum_mismatch,
       TransferStatus::garbled_reply},
      {"digits beyond 32 bits", marked("4294967326"), TransferStatus::confirmed,
       TransferStatus::confirmed},
      {"digits beyond 32 bits, another checksum", marked("4294967327"),
       TransferStatus::checksum_mismatch, TransferStatus::garbled_reply},
      {"noise before", Bytes(200, 0x55) + own, TransferStatus::confirmed,
       TransferStatus::confirmed},
      {"noise before another checksum", Bytes(200, 0x55) + other, TransferStatus::checksum_mismatch,
       TransferStatus::garbled_reply},
      {"a byte between the checksum and the completion mark",
       checksum_text(checksum) + Bytes{0x55} + ce, TransferStatus::confirmed,
       TransferStatus::confirmed},
      {"a byte between another checksum and the completion mark",
       checksum_text(checksum + 1) + Bytes{0x55} + ce, TransferStatus::checksum_mismatch,
       TransferStatus::garbled_reply},
      {"a byte after the completion mark", own + Bytes{0x55}, TransferStatus::confirmed,
       TransferStatus::confirmed},
      {"a byte after another checksum's completion mark", other + Bytes{0x55},
       TransferStatus::checksum_mismatch, TransferStatus::garbled_reply},
      {"marks without digits", marked(""), TransferStatus::no_checksum_text,
       TransferStatus::no_checksum_text},
      {"more noise than the receive buffer holds", Bytes(1500, 0x55) + other,
       TransferStatus::no_checksum_text, TransferStatus::no_checksum_text},
  };
  for (ReplyWait wait : {ReplyWait::fixed_pause, ReplyWait::until_answered}) {
    for (const Case &c : cases) {
      ScriptedDevice device{sent.size(), c.reply, milliseconds(5), false, false, {}, {}, false};
      const TransferOutcome o = program(device, wait);
      const bool window = wait == ReplyWait::fixed_pause;
      EXPECT_EQ(transfer_status_name(o.status),
                std::string(transfer_status_name(window ? c.window : c.answered)))
          << c.what << (window ? ", fixed pause" : ", answers");
      if (o.status == TransferStatus::checksum_mismatch) {
        EXPECT_NE(o.device_checksum, checksum) << c.what << ": the device's checksum is known";
      }
    }
  }
}

// The reply's deadline counts from when the last byte can have reached the device: a frame of
// two full patterns takes 580 ms at 9600 baud, longer than the pause itself.
TEST_F(MemoryUpload, AFullFrameIsAnsweredAtLineSpeed) {
  set_field_text(memory_form(memory), control::pattern_ch1, std::string(255, '1'));
  set_field_text(memory_form(memory), control::pattern_ch2, std::string(255, '0'));
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  ASSERT_EQ(sent.size(), 1u + 42u + 255u + 255u);
  for (ReplyWait wait : {ReplyWait::fixed_pause, ReplyWait::until_answered}) {
    ScriptedDevice device{sent.size(),
                          checksum_text(checksum) + Bytes{completion_mark},
                          milliseconds(300),
                          true,
                          true,
                          {},
                          {},
                          false};
    EXPECT_EQ(program(device, wait).status, TransferStatus::confirmed);
  }
}

TEST_F(MemoryUpload, ALineThatTakesNothingOrEndsFailsTheExchange) {
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  ScriptedDevice device{sent.size(), Bytes{}, milliseconds(0), false, false, {}, {}, false};
  current_peer = peer_of(device);
  current_peer.takes_nothing = true;
  const ExchangeOptions options{ReplyWait::until_answered, nullptr, &memory_opener};
  const TransferOutcome nothing = program_device(memory_form(memory), "memory", buffers, options);
  EXPECT_EQ(nothing.status, TransferStatus::line_failed);
  EXPECT_EQ(nothing.frame_sent, 0) << "nothing of the frame went out";

  current_peer = peer_of(device);
  current_peer.ends = LineFailureKind::line_down;
  current_peer.ends_after = milliseconds(50);
  const TransferOutcome o = program_device(memory_form(memory), "memory", buffers, options);
  EXPECT_EQ(o.status, TransferStatus::line_failed);
  EXPECT_EQ(o.failure.kind, LineFailureKind::line_down) << "the line's reason reaches the outcome";
  EXPECT_EQ(o.frame_sent, static_cast<int32_t>(sent.size())) << "the whole frame had gone out";

  ScriptedDevice cut{sent.size(), Bytes{}, milliseconds(0), false, false, {}, {}, false};
  cut.hangs_up_at_first_byte = true;
  current_peer = peer_of(cut);
  const TransferOutcome part = program_device(memory_form(memory), "memory", buffers, options);
  EXPECT_EQ(part.status, TransferStatus::line_failed);
  EXPECT_EQ(part.frame_sent, 1) << "the start mark, the one part that went out";
}

using MemoryReadout = Fixture;

// The read-out reply for the initial set-up, as the device sends it.
Bytes readout_reply(const MemoryForm &memory) {
  MemoryForm copy = memory;
  const ParameterForm f = memory_form(copy);
  DeviceRecord record{};
  BitPattern p1{}, p2{};
  record_from_form(f, record);
  const int32_t l1 = pattern_from_form(f, 1, p1);
  const int32_t l2 = pattern_from_form(f, 2, p2);
  Bytes reply{start_mark};
  reply.insert(reply.end(), record.begin(), record.end());
  reply.insert(reply.end(), p1.begin(), p1.begin() + l1);
  reply.insert(reply.end(), p2.begin(), p2.begin() + l2);
  return reply + checksum_text(transfer_checksum(record, p1.data(), l1, p2.data(), l2));
}

TEST_F(MemoryReadout, TheDevicesSetUpReachesTheForm) {
  MemoryForm device_holds{};
  init_memory_form(device_holds);
  set_field_text(memory_form(device_holds), control::run_count, "7");
  set_field_text(memory_form(device_holds), control::pattern_ch1, std::string(255, '1'));
  const Bytes reply = readout_reply(device_holds);
  struct Case {
    const char *what;
    Bytes reply;
    bool paced;
    milliseconds delay;
    TransferStatus status;
  };
  // The checksum is weak (a mean of bytes): most flipped bits go unseen, so the text is changed.
  Bytes garbled = reply;
  garbled[garbled.size() - 2] ^= 0x01;
  const Case cases[] = {
      {"whole, at once", reply, false, milliseconds(5), TransferStatus::accepted},
      {"at line speed, past the pause", reply, true, milliseconds(400), TransferStatus::accepted},
      {"a flipped bit the checksum sees", garbled, false, milliseconds(5),
       TransferStatus::checksum_mismatch},
      {"cut short", Bytes(reply.begin(), reply.begin() + 100), false, milliseconds(5),
       TransferStatus::missing_end_mark},
      {"too late", reply, false, milliseconds(700), TransferStatus::no_reply},
  };
  for (ReplyWait wait : {ReplyWait::fixed_pause, ReplyWait::until_answered}) {
    for (const Case &c : cases) {
      init_memory_form(memory);
      ScriptedDevice device{1, c.reply, c.delay, false, c.paced, {}, {}, false};
      const TransferOutcome o = read_out(device, wait);
      EXPECT_EQ(o.status, c.status) << c.what;
      EXPECT_EQ(device.received, Bytes{readout_request_mark}) << c.what;
      const bool accepted = c.status == TransferStatus::accepted;
      EXPECT_EQ(memory.text == device_holds.text, accepted) << c.what;
    }
  }
}

// Bytes that wait on a device server's line before the exchange begins are an earlier reply:
// they are dropped, and the trace says how many.
TEST(MemoryLine, BytesBeforeTheFirstWriteAreDroppedWhereTheLineSaysSo) {
  ScriptedDevice device{1, Bytes{'o', 'k'}, milliseconds(1), false, false, {}, {}, false};
  for (bool drop : {false, true}) {
    device.answered = false;
    Line line = open_memory_line(peer_of(device), Bytes{'l', 'a', 't', 'e'});
    line.drop_before_first_write = drop;
    LineTrace trace{};
    trace.start = LineClock::now();
    line.trace = &trace;
    ASSERT_EQ(line_write(line, &readout_request_mark, 1), 1);
    ASSERT_GT(line_wait(line, 500), 0);
    uint8_t got[16] = {};
    const int32_t n = line_read(line, got, sizeof got);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got), static_cast<size_t>(n)),
              drop ? "ok" : "lateok");
    const bool noted =
        trace.entry_count > 0 && trace.entries[0].note == TraceNote::early_bytes_dropped;
    EXPECT_EQ(noted, drop);
  }
}

} // namespace

namespace {

// A device server's line just set up, as ser2net leaves it: what it still passes on came from
// the device before the purge, up to 20 ms later, and must answer no exchange.
struct StaleBytes {
  Bytes bytes;
  milliseconds after; // counted from the opening
  bool paced;         // one byte at a time at 9600 baud: an old reply still coming
};
ScriptedDevice stale_device{};
StaleBytes stale{};

void device_behind_server(void *, const uint8_t *bytes, int32_t count, MemoryPeerControl &control) {
  device_receives(&stale_device, bytes, count, control);
}

constexpr milliseconds settle_quiet{30};
Line open_settling_line(const std::string &, const LineSettings &, int32_t, int32_t) {
  const MemoryPeer peer{device_behind_server, nullptr, false, {}, {}, LineFailureKind::none, {}};
  Line line = open_memory_line(peer, stale.bytes, stale.after,
                               stale.paced ? line_time(zaft1_line, 1) : LineClock::duration{});
  line.settle = LineSettle{settle_quiet, LineClock::now(), 1000};
  return line;
}
constexpr LineOpener settling_opener{open_settling_line, 0, 0};

} // namespace

// What comes while the upload frame travels is dropped, and the reply counts; an old reply
// coming as the exchange begins is waited out. One that begins while the frame travels and is
// still coming when it has arrived may take the answer with it (the exchange has none, to be
// repeated), but never a part of it.
TEST_F(MemoryUpload, WhatAServerPassesOnFromBeforeItsPurgeNeverAnswers) {
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  const Bytes confirmed = checksum_text(checksum) + Bytes{completion_mark};
  struct Case {
    const char *what;
    StaleBytes stale;
    bool may_take_the_answer;
  };
  const Case cases[] = {
      {"an old confirmation",
       {checksum_text(checksum + 7) + Bytes{completion_mark}, milliseconds(15), false},
       false},
      {"an old reply coming", {Bytes(200, 0x55), milliseconds(0), true}, false},
      {"an old reply beginning late", {Bytes(200, 0x55), milliseconds(10), true}, true},
  };
  for (const Case &c : cases) {
    stale = c.stale;
    stale_device =
        ScriptedDevice{sent.size(), confirmed, milliseconds(5), true, false, {}, {}, false};
    const ExchangeOptions options{ReplyWait::until_answered, nullptr, &settling_opener};
    const TransferOutcome o = program_device(memory_form(memory), "memory", buffers, options);
    if (!c.may_take_the_answer || o.status != TransferStatus::no_reply) {
      EXPECT_EQ(o.status, TransferStatus::confirmed) << c.what;
    }
    EXPECT_EQ(stale_device.received, sent) << c.what;
  }
}

// However late the old bytes keep the line busy, the read-out reply is the device's own.
TEST_F(MemoryReadout, AnOldReplyFromBeforeThePurgeIsWaitedOut) {
  MemoryForm device_holds{};
  init_memory_form(device_holds);
  set_field_text(memory_form(device_holds), control::run_count, "7");
  MemoryForm old_set_up{};
  init_memory_form(old_set_up);
  set_field_text(memory_form(old_set_up), control::run_count, "3");
  for (const milliseconds after : {milliseconds(0), milliseconds(20)}) {
    init_memory_form(memory);
    stale = StaleBytes{readout_reply(old_set_up), after, false};
    stale_device = ScriptedDevice{
        1, readout_reply(device_holds), milliseconds(5), false, false, {}, {}, false};
    const ExchangeOptions options{ReplyWait::until_answered, nullptr, &settling_opener};
    const TransferOutcome o = read_out_device(memory_form(memory), "memory", buffers, options);
    EXPECT_EQ(o.status, TransferStatus::accepted) << after.count();
    EXPECT_EQ(memory.text, device_holds.text) << after.count() << " ms: the device's own set-up";
  }
}

// A reply during which the line reports an error (a device server's NOTIFY-LINESTATE: parity,
// framing, overrun, break) does not count, whatever it says: the line corrupted it.
TEST_F(MemoryUpload, AReplyDuringALineErrorDoesNotCount) {
  int32_t checksum = 0;
  const Bytes sent = frame(checksum);
  for (const milliseconds error_after : {milliseconds(-1), milliseconds(2)}) {
    const bool error = error_after >= milliseconds(0);
    ScriptedDevice upload_device{sent.size(),
                                 checksum_text(checksum) + Bytes{completion_mark},
                                 milliseconds(5),
                                 false,
                                 true,
                                 {},
                                 {},
                                 false,
                                 error_after};
    EXPECT_EQ(program(upload_device, ReplyWait::until_answered).status,
              error ? TransferStatus::line_error : TransferStatus::confirmed);
    ScriptedDevice readout_device{
        1, readout_reply(memory), milliseconds(5), false, true, {}, {}, false, error_after};
    EXPECT_EQ(read_out(readout_device, ReplyWait::until_answered).status,
              error ? TransferStatus::line_error : TransferStatus::accepted);
  }
}
