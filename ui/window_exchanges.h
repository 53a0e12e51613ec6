// The window's two buttons on the engine: what a press of "Programmieren" or "Auslesen" comes to.
// The first exchange of a press is the one the window always made (the fixed pause, one look, its
// reply shown as it came); a set-up counts only when something independent agrees with it, as
// on the command line.
#pragma once

#include <string>

#include "device/transfer.h"
#include "engine/device_run.h"

// "Programmieren": the form's set-up (its pattern fields cleaned first) programmed into the
// device on the port and read back; a read-back that shows another set-up repeats the upload.
// opener: how the port opens; null, as in the window: a local serial port.
DeviceRun program_from_form(const ParameterForm &form, const std::string &port,
                            WorkBuffers &buffers, const LineOpener *opener = nullptr);
// "Auslesen": the device on the port read until two read-outs agree; only then is its set-up
// written into the form, which otherwise stays as it was.
DeviceRun read_into_form(const ParameterForm &form, const std::string &port, WorkBuffers &buffers,
                         const LineOpener *opener = nullptr);
