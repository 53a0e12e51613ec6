#include "device/status.h"

const char *transfer_status_name(TransferStatus s) {
  switch (s) {
  case TransferStatus::port_not_opened:
    return "port_not_opened";
  case TransferStatus::port_busy:
    return "port_busy";
  case TransferStatus::line_failed:
    return "line_failed";
  case TransferStatus::no_reply:
    return "no_reply";
  case TransferStatus::line_error:
    return "line_error";
  case TransferStatus::checksum_mismatch:
    return "checksum_mismatch";
  case TransferStatus::pattern_does_not_fit:
    return "pattern_does_not_fit";
  case TransferStatus::no_checksum_text:
    return "no_checksum_text";
  case TransferStatus::not_completed:
    return "not_completed";
  case TransferStatus::confirmed:
    return "confirmed";
  case TransferStatus::garbled_reply:
    return "garbled_reply";
  case TransferStatus::missing_end_mark:
    return "missing_end_mark";
  case TransferStatus::missing_begin_mark:
    return "missing_begin_mark";
  case TransferStatus::missing_start_mark:
    return "missing_start_mark";
  case TransferStatus::marks_out_of_order:
    return "marks_out_of_order";
  case TransferStatus::out_of_range:
    return "out_of_range";
  case TransferStatus::accepted:
    return "accepted";
  }
  return "unknown";
}
