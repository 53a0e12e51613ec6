// The box the operator is shown after each outcome of an exchange with the device, the upload's
// and the read-out's: the device tests see the outcomes come about, these what the window makes
// of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/transfer.h"
#include "tests/device/scripted_zaft.h"
#include "tests/ui/boxes.h"
#include "ui/transfer_boxes.h"
#include "ui/window_exchanges.h"

namespace {

// title nullptr: no box at all.
struct Box {
  const char *title;
  const char *text;
  MessageIcon icon;
};

constexpr Box silent{nullptr, nullptr, MessageIcon::none};
// The strings are compared byte for byte, trailing spaces included. \xE4 is the single byte for ä
// in Windows-1252, so the expected text does not depend on the encoding of this source.
constexpr Box uploaded{"Info", "Bitmuster wurden auf das Ger\xE4t geladen !     ",
                       MessageIcon::information};
constexpr Box read_back{"Info", "Bitmuster wurden vom Ger\xE4t geladen !     ",
                        MessageIcon::information};
constexpr const char *incomplete = "Daten unvollst\xE4ndig!";
constexpr const char *faulty = "Daten fehlerhaft!";

// The title alone decides which way this goes: nullptr demands that no box came up, anything else
// demands exactly one box with this title, text and icon.
void expect_box(const std::vector<ShownBox> &shown, const Box &box) {
  if (box.title == nullptr) {
    // shown[0] is evaluated only when the expectation fails, that is when there is at least one
    // box, so an empty vector is not indexed.
    EXPECT_TRUE(shown.empty()) << shown.size() << " boxes, the first \"" << shown[0].title << "\"";
    return;
  }
  // Guards the indexing below. A failed ASSERT leaves only this function, so the caller's loop
  // still goes on to its next case.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, box.title);
  EXPECT_EQ(shown[0].text, box.text);
  EXPECT_EQ(shown[0].icon, box.icon);
  // Without this a box with some other icon could pass unnoticed, since the icon field alone does
  // not tell that the real one was not recognised.
  EXPECT_TRUE(shown[0].icon_known);
}

// Every status, after either exchange: a status that only the other exchange reports shows
// nothing either.
TEST(TransferBoxes, EachOutcomeShowsItsBoxOrNone) {
  struct Case {
    TransferStatus status;
    Box upload, readout;
  };
  // One row holds the expectation for both exchanges. With missing_end_mark, for example, the
  // upload shows nothing while the read-out shows "Fehler (3)"; with confirmed it is the upload
  // that shows a box and the read-out that stays silent.
  const Case cases[] = {
      {TransferStatus::port_not_opened, silent, silent},
      {TransferStatus::port_busy, silent, silent},
      {TransferStatus::line_failed, silent, silent},
      {TransferStatus::no_reply, silent, silent},
      {TransferStatus::checksum_mismatch, silent, silent},
      {TransferStatus::pattern_does_not_fit, silent, silent},
      {TransferStatus::no_checksum_text, silent, silent},
      {TransferStatus::not_completed, silent, silent},
      {TransferStatus::confirmed, uploaded, silent},
      {TransferStatus::missing_end_mark, silent, {"Fehler (3)", incomplete, MessageIcon::none}},
      {TransferStatus::missing_begin_mark, silent, {"Fehler (2)", incomplete, MessageIcon::none}},
      {TransferStatus::missing_start_mark, silent, {"Fehler (1)", incomplete, MessageIcon::none}},
      {TransferStatus::marks_out_of_order, silent, {"Fehler", faulty, MessageIcon::none}},
      {TransferStatus::out_of_range, silent, {"Fehler", faulty, MessageIcon::none}},
      {TransferStatus::accepted, silent, read_back},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(transfer_status_name(c.status));
    // Nothing but the status is filled in, so the box expected here must follow from the status
    // alone.
    TransferOutcome outcome{};
    outcome.status = c.status;
    {
      SCOPED_TRACE("upload");
      // The lambda may hold outcome by reference because boxes_shown_by calls it before it
      // returns.
      expect_box(boxes_shown_by([&] { show_upload_outcome(outcome); }), c.upload);
    }
    {
      SCOPED_TRACE("read-out");
      expect_box(boxes_shown_by([&] { show_readout_outcome(outcome); }), c.readout);
    }
  }
}

// A press of either button: the box follows what the whole press came to, not its first reply.
TEST(TransferBoxes, APressShowsWhatItsRepliesAgreeOn) {
  // The literals are split after \xFC because a hex escape takes in every hex digit that follows:
  // the b of "bernommen", the f of "fen" and the c of "cklesen" would otherwise become part of the
  // escape.
  constexpr Box other{"Fehler",
                      "Das Ger\xE4t hat andere Bitmuster \xFC"
                      "bernommen als gesendet. Leitung pr\xFC"
                      "fen und erneut programmieren.     ",
                      MessageIcon::error};
  constexpr Box disagree_program{"Fehler",
                                 "Die Antworten des Ger\xE4ts stimmen nicht \xFC"
                                 "berein. Leitung pr\xFC"
                                 "fen und erneut programmieren.     ",
                                 MessageIcon::error};
  // Differs from the box for programming only in the advice at the end: read out again instead of
  // program again.
  constexpr Box disagree_read{"Fehler",
                              "Die Antworten des Ger\xE4ts stimmen nicht \xFC"
                              "berein. Leitung pr\xFC"
                              "fen und erneut auslesen.     ",
                              MessageIcon::error};
  constexpr Box read_back_failed{"Fehler",
                                 "Das Ger\xE4t hat die Bitmuster best\xE4tigt, aber das Zur\xFC"
                                 "cklesen zur Kontrolle ist fehlgeschlagen. Leitung pr\xFC"
                                 "fen und erneut programmieren.     ",
                                 MessageIcon::error};
  struct Case {
    const char *what;
    TransferStatus upload; // the last upload's status
    RunOutcome outcome;
    TransferStatus last; // the last exchange's
    Box box;
  };
  // The outcome of the run is not enough to choose the box. Two rows have the outcome no_reply:
  // with a confirmed upload the operator is told that the read-back failed, with an unanswered
  // upload no box appears.
  const Case program_cases[] = {
      {"read back equal", TransferStatus::confirmed, RunOutcome::confirmed,
       TransferStatus::accepted, uploaded},
      {"another set-up", TransferStatus::confirmed, RunOutcome::different, TransferStatus::accepted,
       other},
      {"read-backs disagree", TransferStatus::confirmed, RunOutcome::replies_disagree,
       TransferStatus::accepted, disagree_program},
      {"no read-back", TransferStatus::confirmed, RunOutcome::no_reply, TransferStatus::no_reply,
       read_back_failed},
      {"upload not confirmed", TransferStatus::no_reply, RunOutcome::no_reply,
       TransferStatus::no_reply, silent},
      {"checksum refused", TransferStatus::checksum_mismatch, RunOutcome::checksum_mismatch,
       TransferStatus::checksum_mismatch, silent},
  };
  for (const Case &c : program_cases) {
    SCOPED_TRACE(c.what);
    // The run is put together by hand, so no port is opened and only the choice of the box is
    // tested.
    DeviceRun run{};
    run.uploaded = true;
    run.upload.status = c.upload;
    run.outcome = c.outcome;
    run.attempts.push_back(Attempt{Exchange::program, run.upload});
    expect_box(boxes_shown_by([&] { show_program_run(run); }), c.box);
  }
  // In "none agree" the last exchange was accepted on its own, yet the run came to
  // replies_disagree, so the box must report the disagreement and not a successful read-out.
  const Case read_cases[] = {
      {"two agree", TransferStatus::no_reply, RunOutcome::accepted, TransferStatus::accepted,
       read_back},
      {"none agree", TransferStatus::no_reply, RunOutcome::replies_disagree,
       TransferStatus::accepted, disagree_read},
      {"a broken reply",
       TransferStatus::no_reply,
       RunOutcome::missing_end_mark,
       TransferStatus::missing_end_mark,
       {"Fehler (3)", incomplete, MessageIcon::none}},
      {"no reply", TransferStatus::no_reply, RunOutcome::no_reply, TransferStatus::no_reply,
       silent},
  };
  for (const Case &c : read_cases) {
    SCOPED_TRACE(c.what);
    DeviceRun run{};
    run.outcome = c.outcome;
    TransferOutcome last{};
    last.status = c.last;
    run.attempts.push_back(Attempt{Exchange::read, last});
    expect_box(boxes_shown_by([&] { show_read_run(run); }), c.box);
  }
}

// The two set-ups differ in the third character only. own is what the window holds at the start,
// one_bit what the device mostly answers, so a form that was written can be told from one left
// alone.
const MemoryForm own = set_up_with("0111");
const MemoryForm one_bit = set_up_with("0101");

ScriptedReply reply_of(const MemoryForm &set_up) { return readout_of(frame_of(set_up)); }

// "Auslesen" over a line in memory: the form takes the device's set-up only when two read-outs
// agree; the first reply is judged as the window always judged it.
TEST(WindowExchanges, AuslesenWritesTheFormOnlyWhenTwoReadOutsAgree) {
  struct Case {
    const char *what;
    // Handed to the scripted device in this order, one for each read-out request.
    std::vector<ScriptedReply> replies;
    RunOutcome outcome;
    bool written;
    size_t requests;
  };
  ScriptedReply late = reply_of(one_bit);
  // The bytes are those of a good read-out; the delay alone has to turn this into no_reply.
  late.delay = std::chrono::milliseconds(700);
  ScriptedReply bad_sum = reply_of(one_bit);
  // Flipping the lowest bit changes the byte whatever its value, 0x30 to 0x31 for example. The
  // index needs a reply of at least two bytes.
  bad_sum.bytes[bad_sum.bytes.size() - 2] ^= 1;
  // The agreeing replies need not be neighbours: in the second case the first and the third match,
  // and the third request settles it. Four replies that all differ end the run after four requests
  // with the form untouched.
  const Case cases[] = {
      {"two agree", {reply_of(one_bit), reply_of(one_bit)}, RunOutcome::accepted, true, 2},
      {"one differs, then two agree",
       {reply_of(one_bit), reply_of(own), reply_of(one_bit)},
       RunOutcome::accepted,
       true,
       3},
      {"none agree",
       {reply_of(one_bit), reply_of(own), reply_of(set_up_with("1")), reply_of(set_up_with(""))},
       RunOutcome::replies_disagree,
       false,
       4},
      {"a first reply after the pause is no reply, and not asked again",
       {late},
       RunOutcome::no_reply,
       false,
       1},
      {"a first checksum that differs, not asked again",
       {bad_sum},
       RunOutcome::checksum_mismatch,
       false,
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The scripted device is shared by the tests, so it starts afresh for each case; otherwise
    // requests of the case before would be counted in asked.
    scripted_zaft = ScriptedZaft{};
    scripted_zaft.readouts.assign(c.replies.begin(), c.replies.end());
    // A copy, so that own stays unchanged for the comparison below and for the next case.
    MemoryForm window = own;
    WorkBuffers buffers{};
    const DeviceRun run = read_into_form(memory_form(window), "COM1", buffers, &scripted_opener);
    EXPECT_EQ(run.outcome, c.outcome) << run_outcome_name(run.outcome);
    EXPECT_EQ(scripted_zaft.asked.size(), c.requests);
    // Compares the whole form, so a partly written one fails whether or not the case expects
    // writing.
    EXPECT_EQ(window.text, (c.written ? one_bit : own).text);
  }
}

// "Programmieren": the frame, then the read-back; a set-up the device took otherwise is sent
// again, and the pattern fields are cleaned as before.
TEST(WindowExchanges, ProgrammierenReadsBackWhatItSent) {
  scripted_zaft = ScriptedZaft{};
  // Two read-outs agree on one_bit, which is not what was sent, so the frame goes out a second
  // time. The next read-out gives own, and that single match is enough to confirm: five exchanges
  // in all.
  scripted_zaft.readouts = {reply_of(one_bit), reply_of(one_bit), reply_of(own)};
  MemoryForm window = own;
  // The 2 is dropped in cleaning, which leaves 0111. The read-out of own can match only because
  // the cleaned text is what was sent.
  set_field_text(memory_form(window), control::pattern_ch2, "01121");
  WorkBuffers buffers{};
  const DeviceRun run = program_from_form(memory_form(window), "COM1", buffers, &scripted_opener);
  EXPECT_EQ(run.outcome, RunOutcome::confirmed) << run_outcome_name(run.outcome);
  EXPECT_EQ(scripted_zaft.asked,
            (std::vector<std::string>{"program", "read", "read", "program", "read"}));
  // The cleaned text must also stand in the window's field, not just in the frame.
  EXPECT_EQ(get_field_text(memory_form(window), control::pattern_ch2), "0111");

  // Clears the list of requests and the replies of the first press; the form and the buffers are
  // used again as that press left them.
  scripted_zaft = ScriptedZaft{};
  // A reply left at its defaults stands for a device that does not answer the upload.
  scripted_zaft.uploads = {ScriptedReply{}};
  const DeviceRun silent_run =
      program_from_form(memory_form(window), "COM1", buffers, &scripted_opener);
  EXPECT_EQ(silent_run.outcome, RunOutcome::no_reply);
  // The single entry also shows that no read-back follows an upload that was not confirmed.
  EXPECT_EQ(scripted_zaft.asked, std::vector<std::string>{"program"})
      << "the first upload is not repeated, as the window never repeated it";
}

} // namespace
