// Drives a running zaft1.exe from outside its process, the way an operator would: mouse clicks on
// the buttons, the keyboard for Tab and typing, the menu commands, the real file dialogs and
// message boxes. Run under Wine with the simulator attached as COM1:
//   operator_driver.exe PROGRAM WORKDIR UPLOAD_LOG DEVICE_CONTROL
// PROGRAM is zaft1.exe (its folder must not hold a zaft1.ini yet), WORKDIR a folder for the
// pattern file, UPLOAD_LOG the simulator's log of the bytes it received, DEVICE_CONTROL the file
// from which the simulator takes its faults at the start of every exchange.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/box_watcher_win32.h"

namespace {

int passed = 0;
int failed = 0;

// Waits up to two seconds for what the program does in answer to the input just sent: it runs
// in another process, and a loaded machine may take its time.
template <typename Condition> bool soon(Condition condition) {
  for (int i = 0; i < 40; ++i) {
    if (condition()) {
      return true;
    }
    Sleep(50);
  }
  return condition();
}

void check(bool ok, const std::string &what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  ++(ok ? passed : failed);
}

DWORD program_process = 0;
HWND main_window = nullptr;

HWND control(int id) { return GetDlgItem(main_window, id); }

std::string text_of(HWND window) {
  char buffer[1024] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  return buffer;
}

std::string field(int id) { return text_of(control(id)); }

void pause(DWORD ms) { Sleep(ms); }

BOOL CALLBACK find_main(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  if (process == program_process && std::strcmp(title, " ZAFT-1") == 0 && IsWindowVisible(window)) {
    main_window = window;
    return FALSE;
  }
  return TRUE;
}

struct DialogSearch {
  const char *title;
  HWND found;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM param) {
  auto &search = *reinterpret_cast<DialogSearch *>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  if (process == program_process && std::strcmp(name, "#32770") == 0 && IsWindowVisible(window) &&
      (search.title == nullptr || std::strcmp(title, search.title) == 0)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits up to ms for a visible dialog of the program, by title when one is given.
HWND wait_dialog(const char *title, DWORD ms) {
  for (DWORD waited = 0; waited <= ms; waited += 50) {
    DialogSearch search{title, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      return search.found;
    }
    Sleep(50);
  }
  return nullptr;
}

// Expects the message box with this title and text, then presses its OK button.
void expect_box(const char *title, const std::string &text, bool icon, const std::string &what) {
  HWND box = wait_dialog(title, 8000);
  check(box != nullptr, what + ": box \"" + title + "\" appears");
  if (box == nullptr) {
    return;
  }
  const SeenBox read = read_message_box(box);
  check(read.text == text, what + ": text is \"" + text + "\" (got \"" + read.text + "\")");
  // Seen from another process only the icon's presence counts: under Wine a system icon's
  // handle differs between processes, so which icon it is cannot be compared here.
  const bool has_icon = read.icon != MessageIcon::none || !read.icon_known;
  check(has_icon == icon, what + (icon ? ": has an icon" : ": has no icon"));
  check(!IsWindowEnabled(main_window), what + ": main window disabled while the box is open");
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  for (int i = 0; i < 100 && IsWindow(box); ++i) {
    Sleep(50);
  }
  check(!IsWindow(box), what + ": box closed by OK");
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

// Presses and releases the key, with Shift and the modifier held around it when given.
void press_key(WORD key, bool shift = false, WORD modifier = 0) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    inputs.push_back(in);
  };
  if (shift) {
    add(VK_SHIFT, 0);
  }
  if (modifier != 0) {
    add(modifier, 0);
  }
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (modifier != 0) {
    add(modifier, KEYEVENTF_KEYUP);
  }
  if (shift) {
    add(VK_SHIFT, KEYEVENTF_KEYUP);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void send_key(WORD key, bool shift = false, WORD modifier = 0) {
  press_key(key, shift, modifier);
  pause(150);
}

void type_text(const char *text) {
  for (const char *c = text; *c != '\0'; ++c) {
    const SHORT scan = VkKeyScanA(*c);
    send_key(static_cast<WORD>(scan & 0xFF), (scan & 0x100) != 0);
  }
}

// The left button pressed and released where the cursor stands.
void press_mouse() {
  INPUT in[2] = {};
  in[0].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

void point_at(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  pause(100);
}

void click(HWND window) {
  point_at(window);
  press_mouse();
  pause(200);
}

HWND focused() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(main_window, nullptr), &info);
  return info.hwndFocus;
}

// Chooses a menu item with the keyboard, as an operator without a mouse would: F10 to the menu
// bar, Right to the menu, Down to open it and to the item, Enter.
void choose_menu(int menu, int item) {
  SetForegroundWindow(main_window);
  pause(200);
  send_key(VK_F10);
  for (int i = 0; i < menu; ++i) {
    send_key(VK_RIGHT);
  }
  send_key(VK_DOWN);
  for (int i = 0; i < item; ++i) {
    send_key(VK_DOWN);
  }
  send_key(VK_RETURN);
  pause(300);
}

std::vector<unsigned char> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The initial set-up as its upload frame: start mark, record, both 23-bit patterns.
std::vector<unsigned char> initial_frame() {
  std::vector<unsigned char> frame = {0xC8, 0x00, 0x00, 0xE8, 0x03, 0,    0,    0, 0,    0, 0,
                                      0,    0,    0,    0,    0xFA, 0,    0,    0, 0xFA, 0, 0,
                                      0,    0xFA, 0,    0,    0,    0xFA, 0,    0, 0,    0, 0,
                                      0,    0,    0x17, 0,    0,    0,    0x17, 0, 0,    0};
  const char *pattern = "10101001101101100101010";
  for (int channel = 0; channel < 2; ++channel) {
    for (const char *c = pattern; *c != '\0'; ++c) {
      frame.push_back(static_cast<unsigned char>(*c - '0'));
    }
  }
  return frame;
}

std::string device_control;

// The simulator's faults for the exchanges that follow.
void set_device_faults(const char *faults) {
  std::ofstream(device_control, std::ios::binary | std::ios::trunc) << faults;
}

// Waits up to ms for the file to grow beyond size bytes.
bool grows(const std::string &path, size_t size, DWORD ms) {
  for (DWORD waited = 0; waited <= ms; waited += 5) {
    if (read_bytes(path).size() > size) {
      return true;
    }
    Sleep(5);
  }
  return false;
}

// The operator presses a button of a device exchange and, while the program waits for the silent
// device, gives the input again; the program takes no input then, and what the platform queued
// meanwhile must not start a second exchange afterwards. So the device receives one frame.
void input_during_silent_exchange(int button, bool again_by_key,
                                  const std::vector<unsigned char> &frame,
                                  const std::string &upload_log, const std::string &what) {
  set_device_faults("silent");
  const size_t before = read_bytes(upload_log).size();
  point_at(control(button));
  press_mouse();
  const bool started = grows(upload_log, before, 3000);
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
  SendMessageTimeoutA(main_window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  const std::vector<unsigned char> after = read_bytes(upload_log);
  const std::vector<unsigned char> sent_bytes(
      after.begin() + static_cast<std::ptrdiff_t>(std::min(before, after.size())), after.end());
  check(sent_bytes == frame, what + ": the device received exactly one frame (" +
                                 std::to_string(frame.size()) + " bytes expected, got " +
                                 std::to_string(sent_bytes.size()) + ")");
  set_device_faults("none");
}

// Fills in the file dialog of that title with a name and accepts it.
void choose_file(const char *title, const std::string &name, const std::string &what) {
  HWND dialog = wait_dialog(title, 8000);
  check(dialog != nullptr, what + ": dialog \"" + title + "\" appears");
  if (dialog == nullptr) {
    return;
  }
  check(!IsWindowEnabled(main_window), what + ": main window disabled while the dialog is open");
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
  for (int i = 0; i < 100 && IsWindow(dialog); ++i) {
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
  if (argc != 5) {
    std::fprintf(stderr, "usage: operator_driver PROGRAM WORKDIR UPLOAD_LOG DEVICE_CONTROL\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string workdir = argv[2];
  const std::string upload_log = argv[3];
  device_control = argv[4];
  const std::string ini = folder_of(program) + "zaft1.ini";

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + program + "\"";
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("FAIL zaft1.exe starts\n0 passed, 1 failed\n");
    return 1;
  }
  program_process = process.dwProcessId;
  WaitForInputIdle(process.hProcess, 10000);
  for (int i = 0; i < 200 && main_window == nullptr; ++i) {
    EnumWindows(find_main, 0);
    Sleep(50);
  }
  check(main_window != nullptr, "the window \" ZAFT-1\" is shown");
  if (main_window == nullptr) {
    TerminateProcess(process.hProcess, 1);
    std::printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  RECT frame{};
  GetWindowRect(main_window, &frame);
  check(frame.left == 0 && frame.top == 0, "first start without zaft1.ini: window at (0, 0)");
  check(focused() == nullptr || focused() == main_window, "no control has the focus at start");

  // Keys: Tab walks the input controls in creation order and back.
  SetForegroundWindow(main_window);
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
  expect_box("Info", "Bitmuster wurden auf das Ger\xE4t geladen !     ", true, "upload");
  std::vector<unsigned char> uploaded = initial_frame();
  uploaded.push_back(0xCD);
  check(soon([&] { return read_bytes(upload_log) == uploaded; }),
        "the simulator received the 89-byte upload frame of the initial set-up, then one "
        "read-out request");

  // Input given while an exchange waits for the device is not replayed afterwards.
  input_during_silent_exchange(25, false, initial_frame(), upload_log,
                               "two clicks on \"Programmieren\"");
  input_during_silent_exchange(26, true, {0xCD}, upload_log, "\"Auslesen\" clicked, then Space");

  // A confirmation that came after the program had stopped listening is no answer to the next
  // press: the device answers the first frame 700 ms late, the second not at all.
  set_device_faults("late-once=700");
  click(control(25));
  expect_no_box("Info", 1500, "a confirmation 700 ms late shows nothing");
  click(control(25));
  expect_no_box("Info", 2500,
                "the late confirmation waiting on the line does not confirm the next "
                "upload");
  set_device_faults("none");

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
  expect_box("Info", "Bitmuster wurden vom Ger\xE4t geladen !     ", true, "read-out");
  check(soon([] { return field(15) == "1000" && field(23) == "10101001101101100101010"; }),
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
  SetForegroundWindow(main_window);
  send_key(VK_F4, false, VK_MENU);
  const DWORD waited = WaitForSingleObject(process.hProcess, 15000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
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

  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
