// Drives a running zaft1.exe from outside its process, the way an operator would: mouse clicks on
// the buttons, the keyboard for Tab and typing, the menu commands, the real file dialogs and
// message boxes. Run under Wine with the simulator attached as COM1:
//   operator_driver.exe PROGRAM SIMULATOR_FOLDER WORKDIR
// PROGRAM is zaft1.exe (its folder must not hold a zaft1.ini yet), SIMULATOR_FOLDER the folder
// of the simulator's files (tools/sim-run), WORKDIR a folder for the pattern file.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "tests/e2e/window_driving.h"
#include "tests/support/file_bytes.h"

namespace {

SimulatorFiles sim;

// Expects the message box with this title and text, then presses its OK button.
void expect_box(const char *title, const std::string &text, bool icon, const std::string &what) {
  HWND box = wait_dialog(title, 8000);
  check(box != nullptr, what + ": box \"" + title + "\" appears");
  if (box == nullptr) {
    return;
  }
  check(!IsWindowEnabled(main_window()), what + ": main window disabled while the box is open");
  bool closed = false;
  const SeenBox read = answer_box(box, closed);
  check(read.text == text, what + ": text is \"" + text + "\" (got \"" + read.text + "\")");
  check(shows_icon(read) == icon, what + (icon ? ": has an icon" : ": has no icon"));
  check(closed, what + ": box closed by OK");
}

// No box of that title appears within ms; one that does is closed, so that the run goes on.
void expect_no_box(const char *title, DWORD ms, const std::string &what) {
  HWND box = wait_dialog(title, ms);
  check(box == nullptr, what);
  if (box != nullptr) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Sleep(500);
  }
}

// The operator presses a button of a device exchange and, while the program waits for the silent
// device, gives the input again; the program takes no input then, and what the platform queued
// meanwhile must not start a second exchange afterwards. So the device receives one frame.
void input_during_silent_exchange(int32_t button, bool again_by_key, const std::string &frame,
                                  const std::string &what) {
  set_device_faults(sim, "silent");
  const size_t before = read_bytes(sim.received).size();
  point_at(control(button));
  press_mouse();
  const bool started = grows(sim.received, before, 3000);
  check(started, what + ": the first press starts an exchange");
  const DWORD seen = GetTickCount();
  if (again_by_key) {
    // The pressed button has the focus, and Space presses it.
    press_key(VK_SPACE);
  } else {
    press_mouse();
  }
  // The program waits 500 ms after the frame before it looks at the reply; the input must come
  // inside that wait, or the test says nothing.
  check(started && GetTickCount() - seen < 200,
        what + ": the second press came while the program waited for the device");
  // Long enough for a second exchange to start and send; then until the program answers again.
  pause(1500);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(main_window(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  const std::string after = read_bytes(sim.received);
  const std::string sent_bytes = after.substr(std::min(before, after.size()));
  check(sent_bytes == frame, what + ": the device received exactly one frame (" +
                                 std::to_string(frame.size()) + " bytes expected, got " +
                                 std::to_string(sent_bytes.size()) + ")");
  set_device_faults(sim, "none");
}

// Fills in the file dialog of that title with a name and accepts it.
void choose_file(const char *title, const std::string &name, const std::string &what) {
  HWND dialog = wait_dialog(title, 8000);
  check(dialog != nullptr, what + ": dialog \"" + title + "\" appears");
  if (dialog == nullptr) {
    return;
  }
  check(!IsWindowEnabled(main_window()), what + ": main window disabled while the dialog is open");
  // The name box of the explorer-style dialog is a combo box (cmb13), in older layouts an edit
  // (edt1); either takes the name as its window text.
  HWND edit = GetDlgItem(dialog, 0x47c);
  if (edit == nullptr) {
    edit = GetDlgItem(dialog, 0x480);
  }
  check(edit != nullptr, what + ": the dialog has a file name box");
  if (edit == nullptr) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  for (int32_t i = 0; i < 100 && IsWindow(dialog); ++i) {
    Sleep(50);
  }
  check(!IsWindow(dialog), what + ": dialog accepted");
  pause(300);
}

std::string folder_of(const std::string &path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: operator_driver PROGRAM SIMULATOR_FOLDER WORKDIR\n");
    return 2;
  }
  const std::string program = argv[1];
  sim = simulator_files(argv[2]);
  const std::string workdir = argv[3];
  const std::string ini = folder_of(program) + "zaft1.ini";

  const bool started = start_program(program);
  check(started, "the window \" ZAFT-1\" is shown");
  if (!started) {
    return finish_checks();
  }
  RECT frame{};
  GetWindowRect(main_window(), &frame);
  check(frame.left == 0 && frame.top == 0, "first start without zaft1.ini: window at (0, 0)");
  check(focused() == nullptr || focused() == main_window(), "no control has the focus at start");

  // Keys: Tab walks the input controls in creation order and back.
  SetForegroundWindow(main_window());
  pause(300);
  send_key(VK_TAB);
  check(soon([] { return focused() == control(13); }),
        "Tab after start focuses start condition list 13");
  send_key(VK_TAB, true);
  check(soon([] { return focused() == control(26); }), "Shift+Tab from 13 goes to button 26");
  send_key(VK_TAB);
  check(soon([] { return focused() == control(13); }), "Tab from 26 goes back to 13");

  // Programmieren with the initial set-up: the simulator receives the exact frame, and then the
  // request that reads it back.
  click(control(25));
  expect_box("Info", upload_confirmed_text, true, "upload");
  const std::string uploaded = initial_frame() + "\xCD";
  check(soon([&] { return read_bytes(sim.received) == uploaded; }),
        "the simulator received the 89-byte upload frame of the initial set-up, then one "
        "read-out request");

  // Input given while an exchange waits for the device is not replayed afterwards.
  input_during_silent_exchange(25, false, initial_frame(), "two clicks on \"Programmieren\"");
  input_during_silent_exchange(26, true, "\xCD", "\"Auslesen\" clicked, then Space");

  // A confirmation that came after the program had stopped listening is no answer to the next
  // press: the device answers the first frame 700 ms late, the second not at all.
  set_device_faults(sim, "late-once=700");
  click(control(25));
  expect_no_box("Info", 1500, "a confirmation 700 ms late shows nothing");
  click(control(25));
  expect_no_box("Info", 2500,
                "the late confirmation waiting on the line does not confirm the next "
                "upload");
  set_device_faults(sim, "none");

  // The operator types: a number field selects all on focus, a pattern field keeps 0 and 1 only.
  click(control(15));
  type_text("77");
  check(soon([] { return field(15) == "77"; }),
        "clicking a number field selects its text; typing replaces it");
  click(control(23));
  type_text("1x2");
  check(soon([] { return field(23) == "1"; }),
        "the pattern field keeps only 0 and 1 of what is typed");

  // Auslesen brings the device's set-up back into the window.
  click(control(26));
  expect_box("Info", readout_accepted_text, true, "read-out");
  check(soon([] { return field(15) == "1000" && field(23) == initial_pattern; }),
        "the read-out put the device's set-up back into the fields");

  // Speichern and Laden through the real dialogs.
  const std::string pattern_file = workdir + "\\e2e_setup";
  choose_menu(0, 1); // Bitmuster, Speichern
  choose_file("Bitmuster speichern", pattern_file, "save");
  check(soon([&] { return read_bytes(pattern_file + ".bmu").size() == 253; }),
        "\"Speichern\" wrote the 253-byte file with .bmu appended");
  click(control(16));
  type_text("5");
  check(soon([] { return field(16) == "5"; }), "field 16 changed by typing");
  choose_menu(0, 0); // Bitmuster, Laden
  choose_file("Bitmuster laden", pattern_file + ".bmu", "load");
  check(soon([] { return field(16) == "0"; }), "\"Laden\" put the saved value back into field 16");

  // Port choice, then a close request (Alt+F4): the settings hold the position and the port.
  choose_menu(1, 2); // Schnittstelle, COM3
  SetForegroundWindow(main_window());
  send_key(VK_F4, false, VK_MENU);
  const DWORD waited = WaitForSingleObject(program_handle(), 15000);
  DWORD code = 1;
  GetExitCodeProcess(program_handle(), &code);
  check(waited == WAIT_OBJECT_0 && code == 0, "Alt+F4 ends the program with exit code 0");
  char value[64] = {};
  GetPrivateProfileStringA("Fenster", "X", "", value, sizeof value, ini.c_str());
  const std::string x = value;
  GetPrivateProfileStringA("Fenster", "Y", "", value, sizeof value, ini.c_str());
  const std::string y = value;
  GetPrivateProfileStringA("Kommunikation", "COM", "", value, sizeof value, ini.c_str());
  const std::string com = value;
  check(x == "0" && y == "0" && com == "COM3",
        "zaft1.ini holds X=0, Y=0, COM=COM3 (got " + x + ", " + y + ", " + com + ")");

  return finish_checks();
}
