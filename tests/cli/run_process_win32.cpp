/*
 * Runs a program as a child process on Windows and collects its exit code and output. run_process
 * opens two temporary files and NUL as inheritable handles, builds one command line from the
 * quoted arguments, starts the process and waits up to the time limit. It then reads the files by
 * path, before the CaptureFile destructors delete them.
 */
#include "tests/cli/harness.h"

#include <windows.h>

#include "tests/support/file_bytes.h"

namespace {

constexpr DWORD time_limit_ms = 30000;

// A file for one of the child's standard handles, inherited by it and removed afterwards.
struct CaptureFile {
  std::string path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  CaptureFile() {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "zcl", 0, name) == 0) {
      return;
    }
    // GetTempFileNameA has already created the file, so the path is kept before the open: the
    // destructor then removes the file even if CreateFileA fails.
    path = name;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~CaptureFile() {
    close();
    if (!path.empty()) {
      DeleteFileA(path.c_str());
    }
  }
  // May be called twice: run_process closes early, and the destructor calls it again.
  void close() {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
  }
  CaptureFile(const CaptureFile &) = delete;
  CaptureFile &operator=(const CaptureFile &) = delete;
};

// One argument as the C runtime's command-line parser takes it back apart.
std::string quoted(const std::string &arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    return arg;
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. For a\"b one backslash is pending, so 1 * 2 + 1
    // = 3 are written before the quote; in a\b the one stays single.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end come before the closing quote and are doubled, so that they do not
  // escape it.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

} // namespace

ProcessResult run_process(const std::string &program, const std::vector<std::string> &args,
                          const std::string &folder) {
  CaptureFile out, err;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  if (out.handle == INVALID_HANDLE_VALUE || err.handle == INVALID_HANDLE_VALUE ||
      in == INVALID_HANDLE_VALUE) {
    return ProcessResult{-1, "", "no capture file"};
  }
  std::string command = quoted(program);
  for (const std::string &a : args) {
    command += ' ';
    command += quoted(a);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out.handle;
  startup.hStdError = err.handle;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     folder.c_str(), &startup, &process);
  // The child has its own inherited copies by now, so the parent's handles can go whether or not
  // the start succeeded.
  CloseHandle(in);
  out.close();
  err.close();
  if (!started) {
    return ProcessResult{-1, "", "cannot start " + command};
  }
  CloseHandle(process.hThread);
  int code = -1;
  if (WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_OBJECT_0) {
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    code = static_cast<int>(exit_code);
  } else {
    // The code stays -1 here; the 255 is not reported. Termination is asynchronous, hence the
    // second wait before the output is read.
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return ProcessResult{code, read_bytes(out.path), read_bytes(err.path)};
}
