// A ZAFT-1 in memory for the rules above the exchanges: it takes read-out requests and upload
// frames as the device does and answers each from a script, so that a test says which replies
// come, in which order, and sees what was asked. Over the memory line, in milliseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/form.h"
#include "device/frames.h"
#include "line/line.h"

using Bytes = std::vector<uint8_t>;

// One reply: its bytes, how long after the request or frame it comes, and whether the line
// reports an error while it comes; or, hanging up, none: the line ends after the delay, as a
// device server's connection that closes.
struct ScriptedReply {
  Bytes bytes;
  std::chrono::milliseconds delay{5};
  bool line_error = false;
  bool hang_up = false;
  // The bytes from split on come this much later, as a path whose delay varies passes them on.
  size_t split = 0;
  std::chrono::milliseconds pause{0};
  // How a hang-up ends the line: a close, or the words of a server that another client holds.
  LineFailureKind ends_as = LineFailureKind::server_closed;
};

struct ScriptedZaft {
  std::deque<ScriptedReply> readouts; // one for each read-out request; none left: silence
  std::deque<ScriptedReply> uploads;  // one for each frame; none left: the device confirms it
  std::vector<std::string> asked;     // "read" or "program", in order
  std::vector<Bytes> frames;          // each frame taken
  int32_t opens_left = -1;            // how many more lines open; -1: every one
  // Taking a frame in.
  Bytes frame;
  int32_t need = 0;
  int32_t stage = 0;
};

// The one device that the memory opener's lines reach; a test sets it up before each run.
extern ScriptedZaft scripted_zaft;
extern const LineOpener scripted_opener;

Bytes operator+(Bytes a, const Bytes &b);
// The checksum text of a reply: the begin mark, the decimal digits, the end mark.
Bytes checksum_text(int32_t checksum);

// A form's set-up as the device receives it.
UploadFrame frame_of(const MemoryForm &set_up);
// The read-out reply of a device that holds the frame's set-up, its checksum over what it sends.
ScriptedReply readout_of(const UploadFrame &frame);
// The upload reply that confirms the frame: its checksum and the completion mark.
ScriptedReply confirmation_of(const UploadFrame &frame);
// The initial set-up with pattern 2 as given: a set-up that differs from it in one field.
MemoryForm set_up_with(const std::string &pattern2);
