// What the release checks need to see of the unpacked Windows programs, from outside them:
//   zaft_release_probe version FILE   prints the version resource: the file and product version
//                                     texts and the four numbers of the fixed part, a line each
//   zaft_release_probe close-window   waits up to 30 s for zaft1.exe's window with its buttons,
//                                     then asks it to close as the operator would
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/texts.h"

namespace {

std::string version_text(const std::vector<char> &info, const char *name) {
  void *value = nullptr;
  UINT size = 0;
  const std::string path = std::string("\\StringFileInfo\\040704E4\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &size) || size == 0) {
    return "";
  }
  return static_cast<const char *>(value);
}

int print_version(const char *file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoA(file, 0, size, info.data())) {
    std::printf("no version resource in %s\n", file);
    return 1;
  }
  void *fixed = nullptr;
  UINT fixed_size = 0;
  if (!VerQueryValueA(info.data(), "\\", &fixed, &fixed_size) ||
      fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    std::printf("no fixed version in %s\n", file);
    return 1;
  }
  const VS_FIXEDFILEINFO &f = *static_cast<const VS_FIXEDFILEINFO *>(fixed);
  std::printf("%s\n%s\n%u.%u.%u.%u\n", version_text(info, "FileVersion").c_str(),
              version_text(info, "ProductVersion").c_str(),
              static_cast<unsigned>(HIWORD(f.dwFileVersionMS)),
              static_cast<unsigned>(LOWORD(f.dwFileVersionMS)),
              static_cast<unsigned>(HIWORD(f.dwFileVersionLS)),
              static_cast<unsigned>(LOWORD(f.dwFileVersionLS)));
  return 0;
}

int close_window() {
  for (int i = 0; i < 300; ++i) {
    HWND window = FindWindowA(nullptr, ui_text::window_title);
    if (window != nullptr && IsWindowVisible(window) &&
        FindWindowExA(window, nullptr, "Button", ui_text::program_button) != nullptr &&
        FindWindowExA(window, nullptr, "Button", ui_text::readout_button) != nullptr) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      std::printf("closed\n");
      return 0;
    }
    Sleep(100);
  }
  std::printf("no window \"%s\" with its buttons\n", ui_text::window_title);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "version" && argc == 3) {
    return print_version(argv[2]);
  }
  if (command == "close-window" && argc == 2) {
    return close_window();
  }
  std::printf("usage: zaft_release_probe version FILE | close-window\n");
  return 2;
}
