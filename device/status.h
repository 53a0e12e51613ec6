// What an exchange with the ZAFT-1 came to: one status from the line up to the front ends,
// which decide what each one shows.
#pragma once

enum class TransferStatus {
  // Both exchanges.
  port_not_opened,   // no such port, or its state cannot be set
  port_busy,         // another program holds the port
  line_failed,       // the port took no bytes, or failed or hung up during the exchange
  no_reply,          // nothing had arrived by the end of the pause
  line_error,        // the line reported a parity, framing or overrun error or a break while the
                     // reply came: the reply does not count
  checksum_mismatch, // the device's checksum differs from the one computed
  // Programming.
  pattern_does_not_fit, // a trimmed pattern longer than the device holds; nothing was sent
  no_checksum_text,     // a reply, but no checksum text in it
  not_completed,        // no completion mark within the bound
  confirmed,
  // Waiting on answers: a reply with a checksum text that is not what a device sends (the begin
  // mark, decimal digits, the end mark, then the completion mark, and nothing else before,
  // between or after them): a sign, other characters, noise around it. It neither refuses nor
  // confirms. The window's fixed pause reads the checksum text of any reply, as it always did.
  garbled_reply,
  // Read-out: the reply lacks a mark, its marks are out of order, or its lengths lead beyond
  // what arrived or what a pattern buffer holds.
  missing_end_mark,
  missing_begin_mark,
  missing_start_mark,
  marks_out_of_order,
  out_of_range,
  accepted,
};

// The status's name as written above, for logs and machine-readable output.
const char *transfer_status_name(TransferStatus status);
