#include "core/system_library.h"

#include <windows.h>

#include <string>

SystemFunction system_function(const char *library, const char *function) {
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    return nullptr;
  }
  const std::string path = std::string(folder, n) + "\\" + library;
  HMODULE module = GetModuleHandleA(path.c_str());
  if (module == nullptr) {
    module = LoadLibraryA(path.c_str());
  }
  if (module == nullptr) {
    return nullptr;
  }
  // Through void (*)(), the one pointer type GCC lets a FARPROC become any other through.
  return reinterpret_cast<SystemFunction>(GetProcAddress(module, function));
}
