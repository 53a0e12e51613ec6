#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "cli/console.h"
#include "core/encoding.h"

namespace {

bool stdout_failed = false;

void put(std::FILE *stream, const std::string &text) {
  const std::string line = cp1252_to_utf8(text) + "\n";
  const bool ok =
      std::fwrite(line.data(), 1, line.size(), stream) == line.size() && std::fflush(stream) == 0;
  stdout_failed = stdout_failed || (stream == stdout && !ok);
}

std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string first_line(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A ttyS node exists for every port the kernel could drive; only one with a UART behind it
// (type other than 0, "unknown") is a port. USB and ACM nodes exist only while their device is
// plugged in.
bool port_present(const std::string &name) {
  const std::string sys = "/sys/class/tty/" + name;
  struct stat st {};
  if (stat((sys + "/device").c_str(), &st) != 0 || stat(("/dev/" + name).c_str(), &st) != 0) {
    return false;
  }
  return name.rfind("ttyS", 0) != 0 || first_line(sys + "/type") != "0";
}

} // namespace

void print_line(const std::string &text) { put(stdout, text); }
void print_error_line(const std::string &text) { put(stderr, text); }

void print_bytes(const std::string &bytes) {
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                  std::fflush(stdout) == 0;
  stdout_failed = stdout_failed || !ok;
}

bool output_failed() { return stdout_failed; }

// Names come from a UTF-8 terminal.
std::string argument_text(const std::string &argument) { return utf8_to_cp1252(argument); }

// Relative names work as they are here.
std::string full_path(const std::string &name) { return name; }

std::string network_failure_reason(int32_t, const std::string &system_reason) {
  return argument_text(system_reason);
}

std::string port_failure_reason(int32_t code, const std::string &system_reason) {
  switch (code) {
  case ENOENT:
  case ENODEV:
  case ENXIO:
    return "kein solches Ger\xE4t";
  case EACCES:
  case EPERM:
    return "keine Berechtigung (geh\xF6rt der Benutzer zur Gruppe dialout?)";
  case EBUSY:
  case EWOULDBLOCK:
    return ""; // the busy port's own sentence says it all
  case ENOTTY:
    return "keine serielle Schnittstelle";
  case EIO:
    return "Ein-/Ausgabefehler";
  case EISDIR:
    return "ein Ordner, keine Schnittstelle";
  default:
    return argument_text(system_reason);
  }
}

std::vector<std::string> list_serial_ports() {
  std::vector<std::string> ports;
  const std::string by_id = "/dev/serial/by-id/";
  for (const std::string &name : names_in(by_id)) {
    char target[4096] = {};
    const ssize_t n = readlink((by_id + name).c_str(), target, sizeof target - 1);
    ports.push_back(by_id + name +
                    (n > 0 ? " -> " + std::string(target, static_cast<size_t>(n)) : ""));
  }
  for (const std::string &name : names_in("/sys/class/tty")) {
    const bool kind =
        name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
    if (kind && port_present(name)) {
      ports.push_back("/dev/" + name);
    }
  }
  return ports;
}
