#include "ui/window_exchanges.h"

#include "device/frames.h"

namespace {

// The window waits its fixed pause for the first reply and shows it as it came; what follows
// (the second read-out, the read-back) waits for answers, within the command line's default
// repetitions. Every exchange uses the window's buffers.
RunSettings window_run(WorkBuffers &buffers, const LineOpener *opener) {
  RunSettings s = answering_run(default_retries, opener);
  s.first_wait = ReplyWait::fixed_pause;
  s.first_repeated = false;
  s.buffers = &buffers;
  return s;
}

DeviceRun device_on(const std::string &port) {
  DeviceRun d{};
  d.port = port;
  return d;
}

} // namespace

DeviceRun program_from_form(const ParameterForm &form, const std::string &port,
                            WorkBuffers &buffers, const LineOpener *opener) {
  DeviceRun d = device_on(port);
  program_checked(window_run(buffers, opener), form, d);
  return d;
}

DeviceRun read_into_form(const ParameterForm &form, const std::string &port, WorkBuffers &buffers,
                         const LineOpener *opener) {
  DeviceRun d = device_on(port);
  read_agreed(window_run(buffers, opener), d);
  if (d.has_set_up) {
    set_up_to_form(upload_of_frame(d.set_up_frame), form);
  }
  return d;
}
