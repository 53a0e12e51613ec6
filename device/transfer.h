// The two exchanges with the ZAFT-1 that the operator starts: programming a set-up into the
// device and reading it back. They report what happened; showing it is the front end's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"
#include "core/record.h"

inline constexpr int32_t receive_buffer_size = 1024;

// The program's four work buffers, allocated once, zero-filled, and reused by every exchange.
struct WorkBuffers {
  DeviceRecord record;
  BitPattern pattern1;
  BitPattern pattern2;
  std::array<uint8_t, receive_buffer_size> receive;
};

enum class TransferStatus {
  // Both exchanges.
  port_not_opened,
  no_reply,          // nothing had arrived by the end of the pause
  checksum_mismatch, // the device's checksum differs from the one computed
  // Programming.
  pattern_does_not_fit, // a trimmed pattern longer than the device holds; nothing was sent
  no_checksum_text,     // a reply, but no checksum text in it
  not_completed,        // no completion mark within the bound, or the line failed meanwhile
  confirmed,
  // Read-out: the reply lacks a mark, its marks are out of order, or its lengths lead beyond
  // what arrived or what a pattern buffer holds.
  missing_end_mark,
  missing_begin_mark,
  missing_start_mark,
  marks_out_of_order,
  out_of_range,
  accepted,
};

// checksum is the one computed over what was sent or received, device_checksum the value of the
// device's checksum text; both are set from the moment they are known, else 0. port_error is the
// system's reason when the port could not be opened.
struct TransferOutcome {
  TransferStatus status;
  int32_t checksum;
  int32_t device_checksum;
  std::string port_error;
};

// The status's name as written above, for logs and machine-readable output.
const char *transfer_status_name(TransferStatus status);

// "Programmieren": cleans the pattern fields, sends the set-up to the device on the named port
// and waits for the device to confirm the checksum and complete.
TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers);
// "Auslesen": asks the device on the named port for its set-up; when the reply is complete and
// its checksum agrees (accepted), the set-up is written into the form.
TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers);
