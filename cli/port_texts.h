// Why a run may not use a port, in the operator's words: a device whose group keeps the user
// out. German, in Windows-1252.
#pragma once

#include <string>

// Why a device refuses a user without permission: "keine Berechtigung", with the name of the
// device's group ("" when not known), asked after as the one to join where it may read and write
// the device.
std::string permission_text(const std::string &group, bool may_read_write);
