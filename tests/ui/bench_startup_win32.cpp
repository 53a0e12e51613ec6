// Start-up to a visible window under Wine: zaft1.exe against the floor program, which shows the
// same window and does nothing else. Both start from the folder "startup" beside this program,
// with the same zaft1.ini, in alternating runs after one warm-up run each:
//   bench_startup_win32.exe [RUNS]     (30 runs of each unless given)
// A run lasts from just before CreateProcessA until the program's window " ZAFT-1" is visible;
// the window is then asked to close and the program must end with code 0 before the next run.
// Prints both medians and their ratio; exits 1 when the ratio misses the goal or a run fails.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/settings.h"
#include "ui/main_window.h"
#include "ui/texts.h"

namespace {

constexpr double goal = 1.05;
// A program's start-up under Wine varies by a tenth and more from run to run and drifts with the
// machine's load: even the ratio of 30-run medians moves by some hundredths from one benchmark to
// the next.
constexpr int32_t default_runs = 30;
constexpr double show_timeout_ms = 30000;
constexpr DWORD exit_timeout_ms = 30000;
// Lets the ended process's remains go before the next one starts.
constexpr DWORD pause_ms = 200;

struct Program {
  const char *name;
  std::string path;
  std::vector<double> ms;
};

double now_ms() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The program's top-level window with the title of zaft1.exe's, once it is visible.
HWND visible_window(DWORD process_id) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, nullptr, ui_text::window_title)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process_id && IsWindowVisible(window)) {
      return window;
    }
  }
  return nullptr;
}

// Milliseconds to the visible window, or -1 once the reason of the failure is printed.
double start_once(const Program &program, const std::string &folder) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + program.path + "\"";
  const double started = now_ms();
  if (!CreateProcessA(program.path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    std::printf("FAIL %s: not started (error %u)\n", program.name,
                static_cast<unsigned>(GetLastError()));
    return -1;
  }
  // Polled every millisecond: a hook would be called in the program for each of its windows.
  double shown = -1;
  HWND window = nullptr;
  const char *failure = nullptr;
  while (failure == nullptr) {
    window = visible_window(process.dwProcessId);
    if (window != nullptr) {
      shown = now_ms() - started;
      break;
    }
    if (now_ms() - started > show_timeout_ms) {
      failure = "no visible window within 30 s";
    } else if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
      failure = "ended before its window was visible";
    }
  }
  if (window != nullptr) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, exit_timeout_ms) != WAIT_OBJECT_0) {
      failure = "still running 30 s after WM_CLOSE";
    }
  }
  // The exit code of a program that ended by itself; one that did not is ended here.
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  if (ended) {
    GetExitCodeProcess(process.hProcess, &code);
    if (failure == nullptr && code != 0) {
      failure = "ended with a code other than 0";
    }
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, exit_timeout_ms);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (failure != nullptr) {
    if (ended) {
      std::printf("FAIL %s: %s (exit code %u)\n", program.name, failure,
                  static_cast<unsigned>(code));
    } else {
      std::printf("FAIL %s: %s\n", program.name, failure);
    }
    return -1;
  }
  return shown;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print_figures(const Program &p) {
  std::printf("  %-22s median %7.1f ms, least %7.1f ms, most %7.1f ms\n", p.name, median(p.ms),
              *std::min_element(p.ms.begin(), p.ms.end()),
              *std::max_element(p.ms.begin(), p.ms.end()));
}

} // namespace

int main(int argc, char **argv) {
  const int32_t runs = argc > 1 ? std::atoi(argv[1]) : default_runs;
  if (runs < 1) {
    std::printf("usage: bench_startup_win32.exe [RUNS]\n");
    return 2;
  }
  const std::string folder = program_directory() + "startup\\";
  // The window's own place and the first port: what zaft1.exe writes back on leaving, so every
  // run of either program reads the same file.
  write_settings(folder + settings_file_name, AppSettings{window_left, window_top, "COM1"});
  Program programs[] = {{"zaft1.exe", folder + "zaft1.exe", {}},
                        {"floor program", folder + "startup_floor_win32.exe", {}}};

  for (int32_t run = -1; run < runs; ++run) {
    // Each pair in the other order, so that neither program always follows the same one.
    for (int32_t i = 0; i < 2; ++i) {
      Program &program = programs[run % 2 == 0 ? i : 1 - i];
      const double ms = start_once(program, folder);
      if (ms < 0) {
        return 1;
      }
      if (run >= 0) {
        program.ms.push_back(ms);
      }
      Sleep(pause_ms);
    }
  }

  const double ratio = median(programs[0].ms) / median(programs[1].ms);
  std::printf("start-up to a visible window under Wine (%d alternating runs each):\n", runs);
  print_figures(programs[0]);
  print_figures(programs[1]);
  std::printf("  zaft1.exe / floor:     %.3f (goal: at most %.2f) %s\n", ratio, goal,
              ratio <= goal ? "met" : "MISSED");
  std::fflush(stdout);
  return ratio <= goal ? 0 : 1;
}
