// What counts as an answer, what is repeated and when: the engine's rules against a scripted
// device over the memory line. Every reply is whole; some differ, some are broken, and the run
// must neither take a set-up that nothing agrees with nor give up on one that two replies agree on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device_run.h"
#include "tests/device/scripted_zaft.h"

namespace {

const MemoryForm own = set_up_with("0111");
const MemoryForm one_bit = set_up_with("0101"); // one bit of pattern 2 flipped
const MemoryForm other = set_up_with("1");
const MemoryForm fourth = set_up_with("");

ScriptedReply reply_of(const MemoryForm &set_up) { return readout_of(frame_of(set_up)); }

ScriptedReply with_checksum_off(const MemoryForm &set_up) {
  ScriptedReply r = reply_of(set_up);
  r.bytes[r.bytes.size() - 2] ^= 1; // the checksum's last digit
  return r;
}

ScriptedReply during_line_error(const MemoryForm &set_up) {
  ScriptedReply r = reply_of(set_up);
  r.line_error = true;
  return r;
}

const ScriptedReply silence{{}, std::chrono::milliseconds(5), false};

std::vector<std::string> attempts_of(const DeviceRun &d) {
  std::vector<std::string> out;
  for (const Attempt &a : d.attempts) {
    out.push_back(std::string(exchange_name(a.exchange)) + " " +
                  transfer_status_name(a.outcome.status));
  }
  return out;
}

DeviceRun fresh_device() {
  DeviceRun d{};
  d.port = "memory";
  return d;
}

struct ReadCase {
  const char *what;
  std::vector<ScriptedReply> replies;
  RunOutcome outcome;
  const MemoryForm *set_up; // the set-up taken; null: none
  std::vector<std::string> attempts;
};

TEST(EngineRead, ASetUpCountsWhenTwoReadOutsAgree) {
  const ReadCase cases[] = {
      {"two that agree",
       {reply_of(own), reply_of(own)},
       RunOutcome::accepted,
       &own,
       {"read accepted", "read accepted"}},
      {"agree after one that differs",
       {reply_of(own), reply_of(one_bit), reply_of(own)},
       RunOutcome::accepted,
       &own,
       {"read accepted", "read accepted", "read accepted"}},
      {"the later two agree",
       {reply_of(one_bit), reply_of(own), reply_of(own)},
       RunOutcome::accepted,
       &own,
       {"read accepted", "read accepted", "read accepted"}},
      {"disagree to the end",
       {reply_of(own), reply_of(one_bit), reply_of(other), reply_of(fourth)},
       RunOutcome::replies_disagree,
       nullptr,
       {"read accepted", "read accepted", "read accepted", "read accepted"}},
      {"a checksum that differs is repeated",
       {with_checksum_off(own), reply_of(own), reply_of(own)},
       RunOutcome::accepted,
       &own,
       {"read checksum_mismatch", "read accepted", "read accepted"}},
      {"a reply during a line error does not count",
       {during_line_error(own), reply_of(own), reply_of(own)},
       RunOutcome::accepted,
       &own,
       {"read line_error", "read accepted", "read accepted"}},
      {"a checksum that never agrees",
       {with_checksum_off(own), with_checksum_off(own), with_checksum_off(own)},
       RunOutcome::checksum_mismatch,
       nullptr,
       {"read checksum_mismatch", "read checksum_mismatch", "read checksum_mismatch"}},
      {"silence after one accepted",
       {reply_of(own), silence, silence},
       RunOutcome::no_reply,
       nullptr,
       {"read accepted", "read no_reply", "read no_reply", "read no_reply"}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    scripted_zaft = ScriptedZaft{};
    scripted_zaft.readouts.assign(c.replies.begin(), c.replies.end());
    DeviceRun d = fresh_device();
    read_agreed(answering_run(2, &scripted_opener), d);
    EXPECT_EQ(run_outcome_name(d.outcome), std::string(run_outcome_name(c.outcome)));
    EXPECT_EQ(attempts_of(d), c.attempts);
    ASSERT_EQ(d.has_set_up, c.set_up != nullptr);
    if (c.set_up != nullptr) {
      EXPECT_TRUE(same_set_up(d.set_up_frame, frame_of(*c.set_up)));
      EXPECT_EQ(d.set_up.text, c.set_up->text);
    }
  }
}

// The number of read-outs that disagreed is a fact of the run: the front ends show it.
TEST(EngineRead, RepetitionsBoundTheReadOuts) {
  scripted_zaft = ScriptedZaft{};
  scripted_zaft.readouts = {reply_of(own), reply_of(one_bit), reply_of(other)};
  DeviceRun d = fresh_device();
  read_agreed(answering_run(0, &scripted_opener), d);
  EXPECT_EQ(d.outcome, RunOutcome::replies_disagree);
  EXPECT_EQ(d.readouts_compared, 2);
  EXPECT_EQ(scripted_zaft.asked.size(), 2u) << "no retries: two read-outs, no third";
}

// A path whose delay varies holds a reply's rest back longer than a steady line would: the rest
// that comes after the read-out gave up says how long, and the repetition waits that long.
TEST(EngineRead, AReplyCutShortTeachesHowLongItsRestMayTake) {
  scripted_zaft = ScriptedZaft{};
  for (int i = 0; i < 3; ++i) {
    // The first half comes within the reply's window, the rest well after it.
    ScriptedReply r = reply_of(own);
    r.delay = std::chrono::milliseconds(300);
    r.split = r.bytes.size() / 2;
    r.pause = std::chrono::milliseconds(400);
    scripted_zaft.readouts.push_back(r);
  }
  DeviceRun d = fresh_device();
  read_agreed(answering_run(2, &scripted_opener), d);
  EXPECT_EQ(attempts_of(d),
            (std::vector<std::string>{"read missing_end_mark", "read accepted", "read accepted"}));
  EXPECT_EQ(d.outcome, RunOutcome::accepted);
}

TEST(EngineVerify, ComparesTheAgreedSetUpFieldByField) {
  scripted_zaft = ScriptedZaft{};
  scripted_zaft.readouts = {reply_of(one_bit), reply_of(one_bit)};
  DeviceRun d = fresh_device();
  verify_against(answering_run(2, &scripted_opener), frame_of(own), own, d);
  EXPECT_EQ(d.outcome, RunOutcome::different);
  ASSERT_EQ(d.differences.size(), 1u);
  EXPECT_EQ(d.differences[0].field, control::pattern_ch2);
  EXPECT_EQ(d.differences[0].expected, "0111");
  EXPECT_EQ(d.differences[0].found, "0101");

  scripted_zaft = ScriptedZaft{};
  scripted_zaft.readouts = {reply_of(own), reply_of(own)};
  DeviceRun same = fresh_device();
  verify_against(answering_run(2, &scripted_opener), frame_of(own), own, same);
  EXPECT_EQ(same.outcome, RunOutcome::equal);
  EXPECT_TRUE(same.differences.empty());
}

struct ProgramCase {
  const char *what;
  std::vector<ScriptedReply> uploads;  // replies to the frames; none left: confirmed
  std::vector<ScriptedReply> readouts; // replies to the read-backs
  RunOutcome outcome;
  std::vector<std::string> asked;
};

TEST(EngineProgram, AnUploadCountsWhenTheReadBackEqualsWhatWasSent) {
  const ScriptedReply wrong_sum = [] {
    ScriptedReply r = confirmation_of(frame_of(own));
    r.bytes[1] ^= 1;
    return r;
  }();
  // No device sends a sign: it neither refuses nor confirms, and is asked again.
  const ScriptedReply signed_sum{
      Bytes{checksum_begin_mark, '-', '1', '2', checksum_end_mark, completion_mark}};
  const ProgramCase cases[] = {
      {"equal at once", {}, {reply_of(own)}, RunOutcome::confirmed, {"program", "read"}},
      {"differs once, then agrees with what was sent",
       {},
       {reply_of(one_bit), reply_of(own), reply_of(own)},
       RunOutcome::confirmed,
       {"program", "read", "read", "read"}},
      {"another set-up confirmed by a second read-out is uploaded again",
       {},
       {reply_of(one_bit), reply_of(one_bit), reply_of(own)},
       RunOutcome::confirmed,
       {"program", "read", "read", "program", "read"}},
      {"the device keeps another set-up",
       {},
       {reply_of(one_bit), reply_of(one_bit), reply_of(one_bit), reply_of(one_bit),
        reply_of(one_bit), reply_of(one_bit)},
       RunOutcome::different,
       {"program", "read", "read", "program", "read", "read", "program", "read", "read"}},
      {"read-backs that disagree to the end",
       {},
       {reply_of(one_bit), reply_of(other), reply_of(fourth), reply_of(set_up_with("11"))},
       RunOutcome::replies_disagree,
       {"program", "read", "read", "read", "read"}},
      {"a checksum that differs is repeated",
       {wrong_sum},
       {reply_of(own)},
       RunOutcome::confirmed,
       {"program", "program", "read"}},
      {"a checksum that never agrees",
       {wrong_sum, wrong_sum, wrong_sum},
       {},
       RunOutcome::checksum_mismatch,
       {"program", "program", "program"}},
      {"a reply that no device sends is repeated",
       {signed_sum},
       {reply_of(own)},
       RunOutcome::confirmed,
       {"program", "program", "read"}},
      {"replies that no device sends, to the end",
       {signed_sum, signed_sum, signed_sum},
       {},
       RunOutcome::garbled_reply,
       {"program", "program", "program"}},
      {"a read-back without an answer",
       {},
       {silence, silence, silence},
       RunOutcome::no_reply,
       {"program", "read", "read", "read"}},
  };
  for (const ProgramCase &c : cases) {
    SCOPED_TRACE(c.what);
    scripted_zaft = ScriptedZaft{};
    scripted_zaft.uploads.assign(c.uploads.begin(), c.uploads.end());
    scripted_zaft.readouts.assign(c.readouts.begin(), c.readouts.end());
    DeviceRun d = fresh_device();
    MemoryForm form = own;
    program_checked(answering_run(2, &scripted_opener), memory_form(form), d);
    EXPECT_EQ(run_outcome_name(d.outcome), std::string(run_outcome_name(c.outcome)));
    EXPECT_EQ(scripted_zaft.asked, c.asked);
    const UploadFrame sent = frame_of(own);
    for (const Bytes &f : scripted_zaft.frames) {
      EXPECT_EQ(f, Bytes(sent.bytes.begin(), sent.bytes.begin() + sent.size));
    }
    if (c.outcome == RunOutcome::different) {
      ASSERT_EQ(d.differences.size(), 1u);
      EXPECT_EQ(d.differences[0].field, control::pattern_ch2);
      EXPECT_EQ(d.differences[0].found, "0101");
    }
  }
}

// A line that fails once frame bytes have gone out leaves the device perhaps holding the set-up:
// the run keeps that fact, and ends as the line's failure even when the port then does not open
// again. A server far away that says during the upload that another client holds the device
// took nothing in: the run connects again without spending a repetition. How often the line was
// opened is a fact of the run too.
TEST(EngineProgram, ALineThatFailsAfterTheFrameWentOutIsKept) {
  const ScriptedReply hang_up{{}, std::chrono::milliseconds(5), false, true};
  ScriptedReply turned_away = hang_up;
  turned_away.ends_as = LineFailureKind::server_busy;
  const struct {
    const char *what;
    std::vector<ScriptedReply> uploads;
    int32_t retries;
    int32_t opens; // lines that open; -1: every one
    RunOutcome outcome;
    std::vector<std::string> attempts;
    bool frame_out;
    int32_t connections;
  } cases[] = {
      {"one upload on one line",
       {},
       2,
       -1,
       RunOutcome::confirmed,
       {"program confirmed", "read-back accepted"},
       false,
       1},
      {"a hang-up, then a new line",
       {hang_up},
       2,
       -1,
       RunOutcome::confirmed,
       {"program line_failed", "program confirmed", "read-back accepted"},
       true,
       2},
      {"a hang-up without repetitions",
       {hang_up},
       0,
       -1,
       RunOutcome::line_failed,
       {"program line_failed"},
       true,
       1},
      {"turned away during the upload, without repetitions",
       {turned_away},
       0,
       -1,
       RunOutcome::confirmed,
       {"program port_busy", "program confirmed", "read-back accepted"},
       false,
       2},
      {"a hang-up, and the port does not open again",
       {hang_up},
       2,
       1,
       RunOutcome::line_failed,
       {"program line_failed", "program port_not_opened"},
       true,
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scripted_zaft = ScriptedZaft{};
    scripted_zaft.uploads.assign(c.uploads.begin(), c.uploads.end());
    scripted_zaft.readouts = {reply_of(own)};
    scripted_zaft.opens_left = c.opens;
    DeviceRun d = fresh_device();
    MemoryForm form = own;
    program_checked(answering_run(c.retries, &scripted_opener), memory_form(form), d);
    EXPECT_EQ(run_outcome_name(d.outcome), std::string(run_outcome_name(c.outcome)));
    EXPECT_EQ(attempts_of(d), c.attempts);
    EXPECT_EQ(d.frame_out_on_failed_line, c.frame_out);
    EXPECT_EQ(d.connections, c.connections);
  }
}

// Without the read-back an upload counts on the device's checksum alone.
TEST(EngineProgram, NoReadBackWhenNotAsked) {
  scripted_zaft = ScriptedZaft{};
  RunSettings s = answering_run(2, &scripted_opener);
  s.read_back = false;
  DeviceRun d = fresh_device();
  MemoryForm form = own;
  program_checked(s, memory_form(form), d);
  EXPECT_EQ(d.outcome, RunOutcome::confirmed);
  EXPECT_EQ(scripted_zaft.asked, std::vector<std::string>{"program"});
}

// find asks again when what came cannot be taken apart or does not agree with its checksum (the
// tail of a reply nobody read, a line error), within the repetitions; a silent port once.
TEST(EngineFind, AReplyThatDoesNotParseIsAskedAgain) {
  const ScriptedReply whole = reply_of(own);
  // What is left of an older reply: its patterns and checksum, without its start.
  const ScriptedReply tail{Bytes(whole.bytes.end() - 12, whole.bytes.end())};
  const struct {
    const char *what;
    std::vector<ScriptedReply> replies;
    RunOutcome outcome;
    std::vector<std::string> attempts;
  } cases[] = {
      {"an answer at once", {whole}, RunOutcome::accepted, {"find accepted"}},
      {"the tail of an old reply, then the answer",
       {tail, whole},
       RunOutcome::accepted,
       {"find missing_start_mark", "find accepted"}},
      {"a line error, then the answer",
       {during_line_error(own), whole},
       RunOutcome::accepted,
       {"find line_error", "find accepted"}},
      {"a checksum that differs, then the answer",
       {with_checksum_off(own), whole},
       RunOutcome::accepted,
       {"find checksum_mismatch", "find accepted"}},
      {"broken to the end",
       {tail, tail, tail},
       RunOutcome::missing_start_mark,
       {"find missing_start_mark", "find missing_start_mark", "find missing_start_mark"}},
      {"silence, asked once", {silence}, RunOutcome::no_reply, {"find no_reply"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scripted_zaft = ScriptedZaft{};
    scripted_zaft.readouts.assign(c.replies.begin(), c.replies.end());
    DeviceRun d = fresh_device();
    find_on(answering_run(2, &scripted_opener), d);
    EXPECT_EQ(run_outcome_name(d.outcome), std::string(run_outcome_name(c.outcome)));
    EXPECT_EQ(attempts_of(d), c.attempts);
    EXPECT_EQ(scripted_zaft.asked.size(), c.attempts.size()) << "every attempt asked the device";
    ASSERT_EQ(d.has_set_up, c.outcome == RunOutcome::accepted);
    if (d.has_set_up) {
      EXPECT_TRUE(same_set_up(d.set_up_frame, frame_of(own)));
    }
  }
}

} // namespace
