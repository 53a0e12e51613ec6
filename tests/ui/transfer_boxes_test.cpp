// The box the operator is shown after each outcome of an exchange with the device, the upload's
// and the read-out's: the device tests see the outcomes come about, these what the window makes
// of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/transfer.h"
#include "tests/ui/boxes.h"
#include "ui/transfer_boxes.h"

namespace {

// title nullptr: no box at all.
struct Box {
  const char *title;
  const char *text;
  MessageIcon icon;
};

constexpr Box silent{nullptr, nullptr, MessageIcon::none};
constexpr Box uploaded{"Info", "Bitmuster wurden auf das Ger\xE4t geladen !     ",
                       MessageIcon::information};
constexpr Box read_back{"Info", "Bitmuster wurden vom Ger\xE4t geladen !     ",
                        MessageIcon::information};
constexpr const char *incomplete = "Daten unvollst\xE4ndig!";
constexpr const char *faulty = "Daten fehlerhaft!";

void expect_box(const std::vector<ShownBox> &shown, const Box &box) {
  if (box.title == nullptr) {
    EXPECT_TRUE(shown.empty()) << shown.size() << " boxes, the first \"" << shown[0].title << "\"";
    return;
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, box.title);
  EXPECT_EQ(shown[0].text, box.text);
  EXPECT_EQ(shown[0].icon, box.icon);
  EXPECT_TRUE(shown[0].icon_known);
}

// Every status, after either exchange: a status that only the other exchange reports shows
// nothing either.
TEST(TransferBoxes, EachOutcomeShowsItsBoxOrNone) {
  struct Case {
    TransferStatus status;
    Box upload, readout;
  };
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
    TransferOutcome outcome{};
    outcome.status = c.status;
    {
      SCOPED_TRACE("upload");
      expect_box(boxes_shown_by([&] { show_upload_outcome(outcome); }), c.upload);
    }
    {
      SCOPED_TRACE("read-out");
      expect_box(boxes_shown_by([&] { show_readout_outcome(outcome); }), c.readout);
    }
  }
}

} // namespace
