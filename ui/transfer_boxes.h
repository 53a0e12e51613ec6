// What the operator is shown after an exchange with the device: a message box for a confirmed
// upload, an accepted read-out and the four kinds of broken read-out reply; nothing otherwise.
#pragma once

#include "device/transfer.h"

void show_upload_outcome(const TransferOutcome &outcome);
void show_readout_outcome(const TransferOutcome &outcome);
