// Wall time of an upload of two 255-bit patterns and of a read-out against the simulator at
// 9600 baud, beside the floor that the protocol sets; the processor time that the wait for the
// completion mark takes; how soon a hang-up and a port that takes nothing end an upload. Exits
// non-zero when a figure misses its goal.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/transfer.h"
#include "device/zaft1_line.h"
#include "line/serial_port.h"
#include "ui/window_exchanges.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double byte_ms = 10.0 * 1000.0 / 9600.0;
constexpr double pause_ms = 500.0;
constexpr int rounds = 3;

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

struct Sample {
  double wall_ms;
  double cpu_ms;
};

template <typename F> Sample measure(F run) {
  const double c0 = cpu_ms();
  const auto t0 = Clock::now();
  run();
  const auto t1 = Clock::now();
  return Sample{std::chrono::duration<double, std::milli>(t1 - t0).count(), cpu_ms() - c0};
}

void write_file(const std::string &path, const std::string &text) {
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// Every goal a figure misses is named; the benchmark then fails.
struct Goals {
  bool failed = false;
  void expect(bool met, const char *what) {
    if (!met) {
      std::printf("  MISSED: %s\n", what);
      failed = true;
    }
  }
};

// Waits until the simulator's line takes nothing: a write of one byte then runs into its
// time-out.
bool wait_until_deaf(const std::string &port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Line probe = open_serial_line(port, zaft1_line);
    if (!line_is_open(probe)) {
      return false;
    }
    const uint8_t nothing = 0;
    const int32_t written = line_write(probe, &nothing, 1);
    line_close(probe);
    if (written == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

} // namespace

int main() {
  Goals goals;
  char dir_template[] = "/tmp/zaft1-bench-XXXXXX";
  const char *dir = mkdtemp(dir_template);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string port = std::string(dir) + "/port";
  const std::string control = std::string(dir) + "/control";
  write_file(control, "none");
  const pid_t sim = fork();
  if (sim == 0) {
    // The simulator names its terminal on standard output; the figures alone go there here.
    if (FILE *quiet = std::freopen("/dev/null", "w", stdout)) {
      (void)quiet;
    }
    execl(ZAFT_SIM_PROGRAM, ZAFT_SIM_PROGRAM, "--link", port.c_str(), "--control", control.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  struct stat st {};
  for (int i = 0; i < 500 && lstat(port.c_str(), &st) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  std::string alternating;
  for (int i = 0; i < 255; ++i) {
    alternating += i % 2 == 0 ? '1' : '0';
  }
  set_field_text(form, control::pattern_ch1, std::string(255, '1'));
  set_field_text(form, control::pattern_ch2, alternating);
  WorkBuffers buffers{};
  TransferOutcome last{};

  // Upload: 553 bytes out, the pause counted from when the last of them has reached the device
  // (the simulator takes them at 9600 baud), then the reply (CA, up to three digits, CB, CE).
  double upload_wall = 0, upload_cpu = 0;
  for (int i = 0; i < rounds; ++i) {
    const Sample s = measure([&] { last = program_device(form, port, buffers); });
    upload_wall += s.wall_ms / rounds;
    upload_cpu += s.cpu_ms / rounds;
  }
  goals.expect(last.status == TransferStatus::confirmed, "the upload was not confirmed");
  std::printf("upload, two 255-bit patterns:    %7.1f ms wall, %6.1f ms CPU (%s)\n", upload_wall,
              upload_cpu, transfer_status_name(last.status));
  std::printf("  floor on a 9600 baud line:     %7.1f ms (553 bytes out + 500 ms pause)\n",
              553 * byte_ms + pause_ms);

  // Read-out of that set-up: 1 byte out, 1 + 42 + 255 + 255 + 1 + 3 + 1 = 558 bytes back, whose
  // last byte arrives after 559 byte times, beyond the pause. Goal: at most 1.05 times that.
  double readout_wall = 0;
  for (int i = 0; i < rounds; ++i) {
    readout_wall += measure([&] { last = read_out_device(form, port, buffers); }).wall_ms / rounds;
  }
  const double last_byte = 559 * byte_ms;
  std::printf("read-out, two 255-bit patterns:  %7.1f ms wall (%s)\n", readout_wall,
              transfer_status_name(last.status));
  std::printf("  its last byte arrives after:   %7.1f ms; wall time %.3f times that (goal: at most "
              "1.05)\n",
              last_byte, readout_wall / last_byte);
  goals.expect(last.status == TransferStatus::accepted, "the read-out was not accepted");
  goals.expect(readout_wall / last_byte <= 1.05, "the read-out misses its goal");

  // The window's presses: the upload and its read-back, and two read-outs that agree. Their
  // floor is the single exchange's and one read-out's line time more (1 byte out, 558 back).
  // Goal: at most 1.05 times that.
  const double readout_line = 559 * byte_ms;
  double press_upload = 0, press_read = 0;
  DeviceRun press{};
  for (int i = 0; i < rounds; ++i) {
    press_upload +=
        measure([&] { press = program_from_form(form, port, buffers); }).wall_ms / rounds;
  }
  goals.expect(press.outcome == RunOutcome::confirmed, "the window's upload was not confirmed");
  const double upload_floor = 553 * byte_ms + pause_ms + readout_line;
  std::printf("window, Programmieren (255 bits): %7.1f ms wall (%s); floor %.1f ms (upload + one "
              "read-out), %.3f times it (goal: at most 1.05)\n",
              press_upload, run_outcome_name(press.outcome), upload_floor,
              press_upload / upload_floor);
  goals.expect(press_upload / upload_floor <= 1.05, "the window's upload misses its goal");
  for (int i = 0; i < rounds; ++i) {
    press_read += measure([&] { press = read_into_form(form, port, buffers); }).wall_ms / rounds;
  }
  goals.expect(press.outcome == RunOutcome::accepted, "the window's read-out was not accepted");
  const double read_floor = last_byte + readout_line;
  std::printf("window, Auslesen (255 bits):      %7.1f ms wall (%s); floor %.1f ms (two "
              "read-outs), %.3f times it (goal: at most 1.05)\n",
              press_read, run_outcome_name(press.outcome), read_floor, press_read / read_floor);
  goals.expect(press_read / read_floor <= 1.05, "the window's read-out misses its goal");

  // The initial set-up: 23-bit patterns, a reply of 1 + 42 + 23 + 23 + 4 = 93 bytes.
  init_memory_form(memory);
  program_device(form, port, buffers);
  double small_wall = 0;
  for (int i = 0; i < rounds; ++i) {
    small_wall += measure([&] { last = read_out_device(form, port, buffers); }).wall_ms / rounds;
  }
  std::printf("read-out, two 23-bit patterns:   %7.1f ms wall (%s)\n", small_wall,
              transfer_status_name(last.status));
  std::printf("  floor:                         %7.1f ms (1 byte + 500 ms pause; the 93-byte reply "
              "arrives within it)\n",
              byte_ms + pause_ms);

  // The window's read-out of it: the first reply within the pause, the second as it comes.
  double small_press = 0;
  for (int i = 0; i < rounds; ++i) {
    small_press += measure([&] { press = read_into_form(form, port, buffers); }).wall_ms / rounds;
  }
  const double small_floor = byte_ms + pause_ms + 94 * byte_ms;
  std::printf("window, Auslesen (23 bits):       %7.1f ms wall (%s); floor %.1f ms, %.3f times "
              "it (goal: at most 1.05)\n",
              small_press, run_outcome_name(press.outcome), small_floor,
              small_press / small_floor);
  goals.expect(press.outcome == RunOutcome::accepted, "the window's small read-out failed");
  goals.expect(small_press / small_floor <= 1.05, "the window's small read-out misses its goal");

  // The completion mark 3.5 s after the frame: a wait of 3 s after the pause. Goal: under 5 % of
  // one core.
  const Sample normal = measure([&] {
    write_file(control, "none");
    program_device(form, port, buffers);
  });
  write_file(control, "completion-later=3500");
  const Sample late = measure([&] { last = program_device(form, port, buffers); });
  const double wait_wall = late.wall_ms - normal.wall_ms;
  const double wait_cpu = late.cpu_ms - normal.cpu_ms;
  std::printf(
      "completion wait of %.0f ms:        %7.1f ms CPU (%.1f%% of one core; goal under 5%%; "
      "%s)\n",
      wait_wall, wait_cpu, 100.0 * wait_cpu / wait_wall, transfer_status_name(last.status));
  goals.expect(last.status == TransferStatus::confirmed, "the late completion was not seen");
  goals.expect(wait_cpu < 0.05 * wait_wall, "the completion wait keeps a core busy");

  // A line that hangs up 100 ms after the frame began, in the pause: the upload ends within a
  // few milliseconds of it. Goal: within 50 ms, under 5 % of one core.
  write_file(control, "silent hangup-after=100");
  const Sample hangup = measure([&] { last = program_device(form, port, buffers); });
  std::printf("hang-up 100 ms into the upload:  %7.1f ms wall, %6.1f ms CPU (%s; goal: ends within "
              "150 ms)\n",
              hangup.wall_ms, hangup.cpu_ms, transfer_status_name(last.status));
  goals.expect(last.status == TransferStatus::line_failed, "the hang-up was not reported");
  goals.expect(hangup.wall_ms <= 150, "the hang-up did not end the upload at once");
  goals.expect(hangup.cpu_ms < 0.05 * hangup.wall_ms + 5, "the hang-up keeps a core busy");

  // A device that takes nothing: the upload ends within the frame's line time plus a second.
  write_file(control, "deaf");
  if (!wait_until_deaf(port)) {
    goals.expect(false, "the simulator never went deaf");
  } else {
    const Sample deaf = measure([&] { last = program_device(form, port, buffers); });
    const double bound = 553 * byte_ms + 1000;
    std::printf("upload to a port that takes nothing: %5.1f ms wall, %6.1f ms CPU (%s; goal: at "
                "most %.0f ms, under 5%% of a core)\n",
                deaf.wall_ms, deaf.cpu_ms, transfer_status_name(last.status), bound);
    goals.expect(last.status == TransferStatus::line_failed, "the deaf port was not reported");
    goals.expect(deaf.wall_ms <= bound, "the deaf port held the upload too long");
    goals.expect(deaf.cpu_ms < 0.05 * deaf.wall_ms, "the deaf port keeps a core busy");
  }
  write_file(control, "none");

  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  unlink(control.c_str());
  rmdir(dir);
  return goals.failed ? 1 : 0;
}
