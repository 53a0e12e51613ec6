// The two exchanges with the ZAFT-1 that the operator starts: programming a set-up into the
// device and reading it back. They report what happened; showing it is the front end's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"
#include "core/record.h"
#include "device/status.h"

inline constexpr int32_t receive_buffer_size = 1024;

// The program's four work buffers, allocated once, zero-filled, and reused by every exchange.
struct WorkBuffers {
  DeviceRecord record;
  BitPattern pattern1;
  BitPattern pattern2;
  std::array<uint8_t, receive_buffer_size> receive;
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

struct LinkTraceLog;

// "Programmieren": cleans the pattern fields, sends the set-up to the device on the named port
// and waits for the device to confirm the checksum and complete. A trace, when given, records
// every byte of the exchange.
TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers, LinkTraceLog *trace = nullptr);
// "Auslesen": asks the device on the named port for its set-up; when the reply is complete and
// its checksum agrees (accepted), the set-up is written into the form.
TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers, LinkTraceLog *trace = nullptr);
