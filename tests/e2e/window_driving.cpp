/*
 * Starts the program under test, finds its windows by process id and title, feeds it synthetic
 * keyboard and mouse input, and reads results back from its windows and the simulator's files.
 * start_program must succeed first, because it fills the process and window globals that the
 * lookups and input helpers rely on. Input goes to whatever has the foreground or lies under the
 * cursor, so callers bring up or point at the target beforehand. Waiting is done by polling with
 * short sleeps, and outcomes are tallied by check until finish_checks turns them into an exit
 * status.
 */
#include "tests/e2e/window_driving.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/file_bytes.h"

namespace {

int32_t passed = 0;
int32_t failed = 0;

PROCESS_INFORMATION program{};
HWND program_window = nullptr;

// EnumWindows callback: FALSE ends the enumeration at the first match, TRUE goes on. The process
// id keeps out a second running instance with the same title.
BOOL CALLBACK find_main(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  if (process == program.dwProcessId && std::strcmp(title, " ZAFT-1") == 0 &&
      IsWindowVisible(window)) {
    program_window = window;
    return FALSE;
  }
  return TRUE;
}

struct DialogSearch {
  const char *title;
  HWND found;
};

// #32770 is the window class of standard Windows dialogs, message boxes included. A null title
// accepts whichever visible dialog of the program comes first.
BOOL CALLBACK find_dialog(HWND window, LPARAM param) {
  auto &search = *reinterpret_cast<DialogSearch *>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  if (process == program.dwProcessId && std::strcmp(name, "#32770") == 0 &&
      IsWindowVisible(window) &&
      (search.title == nullptr || std::strcmp(title, search.title) == 0)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

} // namespace

void check(bool ok, const std::string &what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  ++(ok ? passed : failed);
}

int32_t finish_checks() {
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

bool start_program(const std::string &exe) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as one argument.
  std::string command = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &program)) {
    return false;
  }
  WaitForInputIdle(program.hProcess, 10000);
  // 200 rounds of 50 ms give the window about 10 seconds to appear.
  for (int32_t i = 0; i < 200 && program_window == nullptr; ++i) {
    EnumWindows(find_main, 0);
    Sleep(50);
  }
  if (program_window == nullptr) {
    TerminateProcess(program.hProcess, 1);
    return false;
  }
  return true;
}

HANDLE program_handle() { return program.hProcess; }

HWND main_window() { return program_window; }

HWND control(int32_t id) { return GetDlgItem(program_window, id); }

std::string text_of(HWND window) {
  char buffer[1024] = {};
  DWORD_PTR ignored = 0;
  // WM_GETTEXT is sent directly because GetWindowText does not fetch a control's text from another
  // process. If the call times out, the zeroed buffer yields an empty string.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  return buffer;
}

std::string field(int32_t id) { return text_of(control(id)); }

HWND focused() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(program_window, nullptr), &info);
  return info.hwndFocus;
}

void pause(DWORD ms) { Sleep(ms); }

HWND wait_dialog(const char *title, DWORD ms) {
  // The search comes before the time check, so even ms = 0 looks once; ms = 100 looks at 0, 50 and
  // 100.
  for (DWORD waited = 0;; waited += 50) {
    DialogSearch search{title, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || waited >= ms) {
      return search.found;
    }
    Sleep(50);
  }
}

SeenBox answer_box(HWND box, bool &closed) {
  // Read first: once OK is handled the box and its text are gone.
  const SeenBox seen = read_message_box(box);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  for (int32_t i = 0; i < 100 && IsWindow(box); ++i) {
    Sleep(50);
  }
  closed = !IsWindow(box);
  return seen;
}

bool shows_icon(const SeenBox &box) { return box.icon != MessageIcon::none || !box.icon_known; }

void press_key(WORD key, bool shift, WORD modifier) {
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
  // Keys held around this one are released in reverse order, and a single SendInput call keeps
  // other input from slipping between the events.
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

void send_key(WORD key, bool shift, WORD modifier) {
  press_key(key, shift, modifier);
  pause(150);
}

void type_text(const char *text) {
  for (const char *c = text; *c != '\0'; ++c) {
    // The low byte is the virtual key, bit 0x100 says Shift is needed: on a US layout 'A' gives
    // 0x141, so key 0x41 with Shift.
    const SHORT scan = VkKeyScanA(*c);
    send_key(static_cast<WORD>(scan & 0xFF), (scan & 0x100) != 0);
  }
}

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

void choose_menu(int32_t menu, int32_t item) {
  SetForegroundWindow(program_window);
  pause(200);
  send_key(VK_F10);
  for (int32_t i = 0; i < menu; ++i) {
    send_key(VK_RIGHT);
  }
  // The first Down opens the menu on its first item, so both indexes count from 0: (1, 2) is Right
  // once, Down three times, Enter.
  send_key(VK_DOWN);
  for (int32_t i = 0; i < item; ++i) {
    send_key(VK_DOWN);
  }
  send_key(VK_RETURN);
  pause(300);
}

SimulatorFiles simulator_files(const std::string &folder) {
  return SimulatorFiles{folder + "\\received", folder + "\\control", folder + "\\state"};
}

bool set_device_faults(const SimulatorFiles &sim, const std::string &faults) {
  return replace_bytes(sim.control, faults);
}

std::string held_set_up(const SimulatorFiles &sim) {
  std::string held = read_bytes(sim.state);
  while (!held.empty() && (held.back() == '\n' || held.back() == '\r')) {
    held.pop_back();
  }
  return held;
}

bool grows(const std::string &path, size_t size, DWORD ms) {
  for (DWORD waited = 0; waited <= ms; waited += 5) {
    if (read_bytes(path).size() > size) {
      return true;
    }
    Sleep(5);
  }
  return false;
}

std::string initial_frame() {
  static constexpr unsigned char start_and_record[] = {
      0xC8, 0x00, 0x00, 0xE8, 0x03, 0,    0, 0, 0,    0,    0, 0, 0,    0, 0,
      0xFA, 0,    0,    0,    0xFA, 0,    0, 0, 0xFA, 0,    0, 0, 0xFA, 0, 0,
      0,    0,    0,    0,    0,    0x17, 0, 0, 0,    0x17, 0, 0, 0};
  std::string frame(reinterpret_cast<const char *>(start_and_record), sizeof start_and_record);
  for (int32_t channel = 0; channel < 2; ++channel) {
    for (const char *c = initial_pattern; *c != '\0'; ++c) {
      // Each bit travels as a byte of value 0 or 1, not as a digit character: 43 + 2 * 23 = 89
      // bytes.
      frame.push_back(static_cast<char>(*c - '0'));
    }
  }
  return frame;
}

std::string hex_of(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // Where char is signed, 0xCD would be negative and index outside digits; unsigned it gives
    // "CD".
    const auto b = static_cast<unsigned char>(c);
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}
