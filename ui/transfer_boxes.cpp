#include "ui/transfer_boxes.h"

#include "ui/message_box.h"

namespace {

const char *const info_title = "Info";
const char *const incomplete = "Daten unvollst\xE4ndig!";

} // namespace

void show_upload_outcome(const TransferOutcome &outcome) {
  // Every failure of an upload is silent: the operator sees only the confirmation.
  if (outcome.status == TransferStatus::confirmed) {
    message_box(info_title, "Bitmuster wurden auf das Ger\xE4t geladen !     ",
                MessageIcon::information);
  }
}

void show_readout_outcome(const TransferOutcome &outcome) {
  switch (outcome.status) {
  case TransferStatus::accepted:
    message_box(info_title, "Bitmuster wurden vom Ger\xE4t geladen !     ",
                MessageIcon::information);
    break;
  case TransferStatus::missing_end_mark:
    message_box("Fehler (3)", incomplete, MessageIcon::none);
    break;
  case TransferStatus::missing_begin_mark:
    message_box("Fehler (2)", incomplete, MessageIcon::none);
    break;
  case TransferStatus::missing_start_mark:
    message_box("Fehler (1)", incomplete, MessageIcon::none);
    break;
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
    message_box("Fehler", "Daten fehlerhaft!", MessageIcon::none);
    break;
  default:
    // No port, no reply, a checksum that does not agree: silent.
    break;
  }
}
