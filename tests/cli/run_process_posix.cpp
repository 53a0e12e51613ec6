/*
 * Runs a program as a child process and collects its exit code and output. run_process makes two
 * temporary files, has start_process fork and exec with them as standard output and error, polls
 * until the child ends or the time limit passes, and then reads the files back by path. The files
 * are removed when run_process returns.
 */
#include "tests/cli/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/file_bytes.h"

namespace {

constexpr std::chrono::seconds time_limit{30};

struct CaptureFile {
  std::string path = "/tmp/zaft-cli-capture-XXXXXX";
  int fd = -1;
  // mkstemp replaces the X characters in path itself, so path afterwards names the real file.
  CaptureFile() { fd = mkstemp(path.data()); }
  ~CaptureFile() {
    if (fd >= 0) {
      close(fd);
      unlink(path.c_str());
    }
  }
  CaptureFile(const CaptureFile &) = delete;
  CaptureFile &operator=(const CaptureFile &) = delete;
};

} // namespace

int start_process(const std::string &program, const std::vector<std::string> &args,
                  const std::string &folder, int out_fd, int err_fd) {
  // Everything the child needs is made before the fork: after it only exec-safe calls.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // The folder is changed before execv, so a relative program path is looked up from there. A
    // failed preparation ends the child with 126, a failed execv with 127, and run_process reports
    // these like the program's own codes.
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

ProcessResult run_process(const std::string &program, const std::vector<std::string> &args,
                          const std::string &folder) {
  CaptureFile out, err;
  if (out.fd < 0 || err.fd < 0) {
    return ProcessResult{-1, "", "no capture file"};
  }
  const pid_t pid = start_process(program, args, folder, out.fd, err.fd);
  if (pid < 0) {
    return ProcessResult{-1, "", "fork failed"};
  }
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + time_limit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      return ProcessResult{-1, read_bytes(out.path), read_bytes(err.path) + "(killed)"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal has no exit code and gives -1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ProcessResult{code, read_bytes(out.path), read_bytes(err.path)};
}
