// What the operator is shown after an exchange with the device: a message box for a confirmed
// upload, an accepted read-out and the four kinds of broken read-out reply, and for a device
// whose read-back or read-outs tell against the set-up; nothing otherwise.
#pragma once

#include "device/transfer.h"
#include "engine/device_run.h"

// The box for one exchange's outcome, as a single reply shows it.
void show_upload_outcome(const TransferOutcome &outcome);
void show_readout_outcome(const TransferOutcome &outcome);
// The box after a press of "Programmieren": the confirmation only when the device was read back
// holding what was sent; a box that says so when it holds another set-up or the read-back did not
// settle it; nothing when the upload itself failed.
void show_program_run(const DeviceRun &run);
// The box after a press of "Auslesen": the acceptance only when two read-outs agreed; a box that
// says so when none did; otherwise what the last reply shows as a single reply.
void show_read_run(const DeviceRun &run);
