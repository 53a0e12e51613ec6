// The settings file applied to the window at start-up and taken from it at the end.
#pragma once

#include <cstdint>

#include "ui/main_window.h"

enum class SettingsDirection : int32_t { load = 0, store = 1 };

// load: moves the window to the stored position (each coordinate centred on the primary display
// when it lies outside it by the 200-pixel bounds), sets the selected port and checks its menu
// item ("COM1" when the stored name is none of the four). store: writes the window's outer
// position and the selected port; without a window nothing is written, so an existing file stays
// as it was.
void sync_settings(WindowState &state, SettingsDirection direction);
