// The group of a local device natively, for telling a user whom it refuses which group would let
// them in (or that none would).
#pragma once

#include <cstdint>
#include <string>

#include "line/line.h"

// The group of the device that the path opens.
DeviceGroup device_group(const std::string &path);
// A group's name as /etc/group gives it, else its number.
std::string group_name(int32_t id);
