// What every modal box and dialog of the program does around itself: its owner is the foreground
// window when that belongs to this process, and the thread's other visible, enabled top-level
// windows are disabled while it is open and enabled again afterwards.
#pragma once

#include <windows.h>

#include <vector>

struct ModalScope {
  HWND owner;
  std::vector<HWND> disabled;
};

ModalScope begin_modal();
void end_modal(const ModalScope &scope);
