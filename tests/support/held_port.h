// A serial port held as another program would hold it: natively with the lock that every run
// of this program takes, on Windows by an open handle (the share mode admits no second one).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

struct HeldPort {
  HeldPort(const HeldPort &) = delete;
  HeldPort &operator=(const HeldPort &) = delete;
#ifdef _WIN32
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit HeldPort(const std::string &port)
      : handle(CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {}
  bool held() const { return handle != INVALID_HANDLE_VALUE; }
  // Windows keeps a serial port to one opener; Wine does not, so there a second open succeeds
  // and nothing can be held.
  static bool system_keeps_one_opener(const std::string &port) {
    const HeldPort first(port);
    const HeldPort second(port);
    return first.held() && !second.held();
  }
  ~HeldPort() { CloseHandle(handle); }
#else
  int fd = -1;
  explicit HeldPort(const std::string &port) : fd(open(port.c_str(), O_RDWR | O_NOCTTY)) {}
  bool held() const { return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0; }
  static bool system_keeps_one_opener(const std::string &) { return true; }
  ~HeldPort() { close(fd); }
#endif
};
