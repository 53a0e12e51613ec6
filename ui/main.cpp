// zaft1.exe: the ZAFT-1 set-up tool. It takes no arguments.
#include <windows.h>

#include "ui/event_loop.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  WindowState state{};
  return run_program(state);
}
