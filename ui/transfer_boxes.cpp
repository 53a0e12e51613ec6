#include "ui/transfer_boxes.h"

#include "ui/message_box.h"
#include "ui/texts.h"

using namespace ui_text;

void show_upload_outcome(const TransferOutcome &outcome) {
  // Every failure of an upload is silent: the operator sees only the confirmation.
  if (outcome.status == TransferStatus::confirmed) {
    message_box(info_title, upload_confirmed, MessageIcon::information);
  }
}

void show_readout_outcome(const TransferOutcome &outcome) {
  switch (outcome.status) {
  case TransferStatus::accepted:
    message_box(info_title, readout_accepted, MessageIcon::information);
    break;
  case TransferStatus::missing_end_mark:
    message_box(error_missing_end_mark, incomplete, MessageIcon::none);
    break;
  case TransferStatus::missing_begin_mark:
    message_box(error_missing_begin_mark, incomplete, MessageIcon::none);
    break;
  case TransferStatus::missing_start_mark:
    message_box(error_missing_start_mark, incomplete, MessageIcon::none);
    break;
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
    message_box(error_faulty, faulty, MessageIcon::none);
    break;
  case TransferStatus::port_not_opened:
  case TransferStatus::port_busy:
  case TransferStatus::line_failed:
  case TransferStatus::no_reply:
  case TransferStatus::line_error:
  case TransferStatus::checksum_mismatch:
    // No port, no reply, a failed line, a checksum that does not agree: silent. (A line error
    // comes only from a device server, which the window does not reach.)
    break;
  case TransferStatus::pattern_does_not_fit:
  case TransferStatus::no_checksum_text:
  case TransferStatus::garbled_reply:
  case TransferStatus::not_completed:
  case TransferStatus::confirmed:
    // Outcomes of an upload only.
    break;
  }
}

void show_program_run(const DeviceRun &run) {
  if (run.upload.status != TransferStatus::confirmed) {
    return; // the upload failed: silent, as every failed upload is
  }
  if (run.outcome == RunOutcome::confirmed) {
    show_upload_outcome(run.upload);
  } else if (run.outcome == RunOutcome::different) {
    message_box(error_title, device_holds_other, MessageIcon::error);
  } else if (run.outcome == RunOutcome::replies_disagree) {
    message_box(error_title, replies_disagree_program, MessageIcon::error);
  } else {
    message_box(error_title, read_back_failed, MessageIcon::error);
  }
}

void show_read_run(const DeviceRun &run) {
  if (run.outcome == RunOutcome::replies_disagree) {
    message_box(error_title, replies_disagree_read, MessageIcon::error);
  } else if (!run.attempts.empty()) {
    show_readout_outcome(run.attempts.back().outcome);
  }
}
