// The two exchanges with the ZAFT-1 that the operator starts: programming a set-up into the
// device and reading it back. They report what happened; showing it is the front end's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"
#include "core/record.h"
#include "device/frames.h"
#include "device/status.h"
#include "line/line.h"

inline constexpr int32_t receive_buffer_size = 1024;
// How long after its frame has reached the device a reply may begin and still count.
inline constexpr int32_t reply_window_ms = 500;

// The program's four work buffers, allocated once, zero-filled, and reused by every exchange.
struct WorkBuffers {
  DeviceRecord record;
  BitPattern pattern1;
  BitPattern pattern2;
  std::array<uint8_t, receive_buffer_size> receive;
};

// checksum is the one computed over what was sent or received, device_checksum the value of the
// device's checksum text; both are set from the moment they are known, else 0. When the port
// could not be opened or the line failed, failure says why, as far as the line knows. frame is
// the set-up's bytes as they travelled: the upload frame sent, or an accepted read-out's record
// and patterns as the device sent them, framed alike (size 0 until known), so that two set-ups
// compare byte for byte. frame_sent is how many of the upload frame's bytes the line took: all
// of them once the frame went out, fewer when the line failed while it went, 0 for a read-out.
struct TransferOutcome {
  TransferStatus status;
  int32_t checksum;
  int32_t device_checksum;
  LineFailure failure;
  UploadFrame frame;
  int32_t frame_sent;
};

// How an exchange waits for the device's reply. The window makes the fixed pause and then looks
// once. A caller that waits for answers, not for the clock, goes on as soon as the reply it
// waits for is complete; the pause is then its deadline, and every reply is judged by the same
// rules: one that begins within the pause counts, one that begins after it does not. An upload's
// checksum counts, when waiting on answers, only in a reply that is what a device sends
// (device_upload_reply); the window reads it from whatever its one look found.
enum class ReplyWait { fixed_pause, until_answered };

struct ExchangeOptions {
  ReplyWait wait;
  LineTrace *trace;         // records every byte of the exchange when given
  const LineOpener *opener; // how the port is opened; null: as a local serial port
  // A read-out that counts only when a second one agrees with it need not wait out what a device
  // server still passes on from before its purge: such old bytes can cost one more read-out, but
  // never become the answer.
  bool agreement_follows = false;
};
inline constexpr ExchangeOptions window_exchange{ReplyWait::fixed_pause, nullptr, nullptr};

// "Programmieren": cleans the pattern fields, sends the set-up to the device on the named port
// and waits for the device to confirm the checksum and complete.
TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers,
                               const ExchangeOptions &options = window_exchange);
// "Auslesen": asks the device on the named port for its set-up; when the reply is complete and
// its checksum agrees (accepted), the set-up is written into the form.
TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers,
                                const ExchangeOptions &options = window_exchange);

// The same exchanges on a line that the caller keeps for several of them, as a run of the
// command line keeps one connection a device: the line is opened for the port when it is not
// open, and closed when it fails, so that the next exchange opens it anew. On a line that has
// carried an exchange before, what waits on it is dropped first. The line keeps no trace.
TransferOutcome program_on(Line &line, const ParameterForm &form, const std::string &port,
                           WorkBuffers &buffers, const ExchangeOptions &options);
TransferOutcome read_out_on(Line &line, const ParameterForm &form, const std::string &port,
                            WorkBuffers &buffers, const ExchangeOptions &options);
// Before an exchange is repeated: waits until the line has been quiet for quiet_ms (at most
// limit_ms), dropping what arrives, so that a reply that the device gave the earlier exchange too
// late is gone before the repetition begins. Sends nothing; a line that is not open is opened for
// the port, and one that does not open is left.
void let_line_settle(Line &line, const std::string &port, int32_t quiet_ms, int32_t limit_ms,
                     const LineOpener *opener);
