// The two exchanges with the ZAFT-1 that the operator starts from the window: programming a
// set-up into the device and reading it back.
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

// "Programmieren": cleans the pattern fields, sends the set-up to the device on the named port
// and, when the device confirms the checksum and completes, tells the operator.
void program_device(const ParameterForm &form, const std::string &port, WorkBuffers &buffers);
// "Auslesen": asks the device on the named port for its set-up and, when the reply is complete
// and its checksum agrees, writes it into the form and tells the operator.
void read_out_device(const ParameterForm &form, const std::string &port, WorkBuffers &buffers);
