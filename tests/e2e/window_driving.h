// What the end-to-end drivers share to drive zaft1.exe from outside its process, as an operator
// would: the program started and its window found, mouse and keyboard, the fields and message
// boxes read, and the simulator's files beside it (tools/sim-run's folder).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/box_watcher_win32.h"

// The Info boxes of the two buttons when they succeed.
inline constexpr const char *upload_confirmed_text =
    "Bitmuster wurden auf das Ger\xE4t geladen !     ";
inline constexpr const char *readout_accepted_text = "Bitmuster wurden vom Ger\xE4t geladen !     ";

// Prints the check's outcome at once, so that a run that hangs shows how far it came.
void check(bool ok, const std::string &what);
// Prints how many checks passed and failed; the driver's exit status.
int32_t finish_checks();

// Starts the program and waits for its main window " ZAFT-1". False when either fails; the
// program is then ended.
bool start_program(const std::string &exe);
HANDLE program_handle();
HWND main_window();
HWND control(int32_t id);
std::string text_of(HWND window);
std::string field(int32_t id);
// The control that has the keyboard focus in the program's window thread, if any.
HWND focused();

void pause(DWORD ms);

// Waits up to two seconds for what the program does in answer to the input just sent: it runs
// in another process, and a loaded machine may take its time.
template <typename Condition> bool soon(Condition condition) {
  for (int32_t i = 0; i < 40; ++i) {
    if (condition()) {
      return true;
    }
    Sleep(50);
  }
  return condition();
}

// Waits up to ms for a visible dialog of the program, by title when one is given.
HWND wait_dialog(const char *title, DWORD ms);
// Reads the message box, then presses its OK button; closed says whether the box went away.
SeenBox answer_box(HWND box, bool &closed);
// Seen from another process only the icon's presence counts: under Wine a system icon's handle
// differs between processes, so which icon it is cannot be compared.
bool shows_icon(const SeenBox &box);

// Presses and releases the key, with Shift and the modifier held around it when given.
void press_key(WORD key, bool shift = false, WORD modifier = 0);
// The same, then a pause for the program to take it.
void send_key(WORD key, bool shift = false, WORD modifier = 0);
void type_text(const char *text);
// The left button pressed and released where the cursor stands.
void press_mouse();
void point_at(HWND window);
void click(HWND window);
// Chooses a menu item with the keyboard, as an operator without a mouse would: F10 to the menu
// bar, Right to the menu, Down to open it and to the item, Enter.
void choose_menu(int32_t menu, int32_t item);

// The files of a simulator that tools/sim-run started in folder: the bytes it received, the list
// of faults it reads at the start of every exchange, the set-up it holds (one line of hex).
struct SimulatorFiles {
  std::string received;
  std::string control;
  std::string state;
};
SimulatorFiles simulator_files(const std::string &folder);
// The simulator's faults for the exchanges that follow, replaced at one stroke so that it never
// reads half a list. False when the file could not be replaced.
bool set_device_faults(const SimulatorFiles &sim, const std::string &faults);
// The set-up the simulator holds, as the hex of its frame (upper case, as it writes it).
std::string held_set_up(const SimulatorFiles &sim);
// Waits up to ms for the file to grow beyond size bytes.
bool grows(const std::string &path, size_t size, DWORD ms);

// The initial set-up as its upload frame: start mark, record, both 23-bit patterns.
std::string initial_frame();
// The initial pattern of both channels.
inline constexpr const char *initial_pattern = "10101001101101100101010";
// Where the first pattern's bits start in an upload frame: behind the start mark and the 42-byte
// record.
inline constexpr size_t first_pattern_at = 1 + 42;
// The bytes in hex, upper case.
std::string hex_of(const std::string &bytes);
