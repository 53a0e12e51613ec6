// zaft1-sim: a stand-in for the ZAFT-1 bit-pattern generator on a pseudo-terminal. It takes
// upload frames and read-out requests as the device does, keeps the last set-up, paces what it
// sends at 9600 baud and can be told to misbehave in the ways a real line or device may.
//
// Here are its options and the loop that carries bytes between the line (pty_line) and the
// device (device_model), loading each exchange's faults (faults) as it begins.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/line_noise.h"
#include "sim/line_time.h"
#include "sim/pty_line.h"
#include "sim/texts.h"

// The build's version header; the host build of the simulator for the Windows tests has none.
#if __has_include("zaft_version.h")
#include "zaft_version.h"
#else
// This has to be a string literal, because --version joins it to the program name by literal
// concatenation.
#define ZAFT_VERSION_TEXT "unknown"
#endif

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// How often the device looks into the control file between frames.
constexpr milliseconds look_interval{20};

// Written by the signal handler and read by the loop. This is the type the language lets a handler
// set while other code reads it.
volatile sig_atomic_t stop_requested = 0;
// Only raises the flag. The loop tests it at the start of its next pass and returns to main, so
// the link is removed there, outside signal context.
void on_signal(int) { stop_requested = 1; }

// The state of the whole run, handed by reference through the loop. take_options fills part of it
// before the terminal exists.
struct Sim {
  Device device;
  PtyLine line;
  FaultSource faults;
  LineNoise noise;
  // Starts at the clock's epoch, so the first pass of the loop looks at the list without waiting
  // 20 ms.
  Time next_look{};
  std::string state_file;    // empty: no --state
  int32_t state_written = 0; // the device's set_ups_taken when the file was last written
};

// The set-up held, as one line of hex, in a file of its own moved into place, so that a reader
// finds the old line or the new one, never half of one. False, with errno, when it fails.
bool write_state(const std::string &file, const SetUp &set_up) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // Two digits a byte, high half first: C8 gives digits[12] and digits[8], thus "C8".
  for (uint8_t b : held_bytes(set_up)) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  text += '\n';
  // It lies beside the target, because rename replaces a file in one step only within one file
  // system.
  const std::string temporary = file + ".zaft1-sim-new";
  // O_TRUNC clears what an interrupted run may have left under the same name.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  // A short write counts as a failure too: a partial line must not be moved into place.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved at once, since the close below may overwrite errno.
  const int write_error = errno;
  // The order matters: close runs whatever the write did, so the descriptor is not leaked, and it
  // may itself report an error. The rename comes last and only after both succeeded, so a failure
  // leaves the old file untouched.
  if (close(fd) == 0 && written && rename(temporary.c_str(), file.c_str()) == 0) {
    return true;
  }
  // With the text fully written, errno comes from the close or the rename that just failed;
  // otherwise the write's own error is the one to report.
  const int error = written ? errno : write_error;
  unlink(temporary.c_str());
  // Put back because unlink may have changed it, and the callers build their message from errno.
  errno = error;
  return false;
}

// After an upload the device kept: the file says the new set-up.
void update_state(Sim &sim) {
  if (sim.state_file.empty() || sim.device.set_ups_taken == sim.state_written) {
    return;
  }
  sim.state_written = sim.device.set_ups_taken;
  if (!write_state(sim.state_file, sim.device.set_up)) {
    sim_error(say(SimText::state_unwritable, {system_reason(errno)}));
  }
}

// A frame or request begins: the line's settings are checked and the exchange's faults loaded
// first, and the answer counts from when they are in.
Time begin_on_line(Sim &sim) {
  check_line(sim.line);
  // Unlike the look between frames, this reading reports a list that does not parse.
  const Faults faults = exchange_faults(sim.faults);
  // The generator goes on where it was unless the seed differs. Bytes still waiting in
  // take_input's buffer already meet the new chances.
  set_noise(sim.noise, faults);
  begin_exchange(sim.device, faults);
  // Read back from the device after begin_exchange, so that what the call left in force decides,
  // not the list as it was read.
  const Faults &f = sim.device.faults;
  // Deafness wins: with both words in the list, no hang-up is set by this exchange.
  if (f.deaf) {
    become_deaf(sim.line);
  } else if (f.hangup_after_ms >= 0) {
    // Only sets the moment; run closes the terminal when a later pass finds it reached. A value of
    // 0 is valid and means the next pass, while -1 means no hang-up.
    sim.line.hangup_at = Clock::now() + milliseconds(f.hangup_after_ms);
  }
  // The clock is read afresh because checking the line and reading the control file took time,
  // which must not count against the reply's delays.
  return Clock::now();
}

// take_in decides how many bytes may be read now. Each of them then passes the noise, may open an
// exchange and goes to the device; the log gets them in one write at the end.
void take_input(Sim &sim, bool readable) {
  const Time now = Clock::now();
  uint8_t buffer[4096];
  // A paced line yields as many bytes as are overdue: 3000 microseconds after take_next that is 1
  // + 3000 / 1042 = 3. An unpaced one yields a single byte outside a frame and up to the whole
  // buffer within one.
  const size_t got = take_in(sim.line, now, readable, paced(sim.device),
                             amid_frame(sim.device, now), buffer, sizeof buffer);
  // Each byte meets the line's noise before the device and the --log see it, under the list read
  // last: the first byte of an exchange under the one before it, the rest under its own.
  uint8_t arrived[sizeof buffer];
  // Grows at most once per byte taken, so it cannot pass the end of arrived, which is as large as
  // buffer.
  size_t kept = 0;
  // Deafness is tested for each byte because begin_on_line may switch it on halfway through the
  // buffer. The bytes after that one are then discarded.
  for (size_t taken = 0; taken < got && !sim.line.deaf; ++taken) {
    uint8_t byte = buffer[taken];
    // A lost byte is neither logged nor received, so it cannot open an exchange either.
    if (!carry_byte(sim.noise, byte)) {
      continue;
    }
    // Stored before the exchange opens, so the byte that turns the device deaf is still logged,
    // and still received below.
    arrived[kept++] = byte;
    Time at = Clock::now();
    // Asked before receive, so that the exchange's faults are in force when the device handles its
    // first byte. That byte then carries the later time from begin_on_line.
    if (begins_exchange(sim.device, byte, at)) {
      at = begin_on_line(sim);
    }
    receive(sim.device, byte, at);
  }
  // What came after the device turned deaf never reached it.
  log_received(sim.line, arrived, kept);
}

// Takes the bytes due by now from the device, passes each through the noise and writes the
// survivors in one go.
void send_due(Sim &sim) {
  std::vector<uint8_t> bytes = take_due(sim.device, Clock::now());
  size_t kept = 0;
  for (uint8_t byte : bytes) {
    if (carry_byte(sim.noise, byte)) {
      // Survivors are packed to the front of the same vector. The loop variable is a copy and kept
      // never runs ahead of the byte being read, so nothing unread is overwritten.
      bytes[kept++] = byte;
    }
  }
  // With nothing due, or everything lost, the count is 0 and send_bytes writes nothing.
  send_bytes(sim.line, bytes.data(), kept);
}

// Between frames the device looks at the list for what needs no frame: deafness, since a deaf
// device never sees one, and the line's noise, which a reply still to send meets too.
void look_at_list(Sim &sim) {
  // The unreported reading: at one look every 20 ms, a bad list would otherwise give up to 50
  // messages a second.
  const Faults faults = listed_faults(sim.faults);
  // An unchanged seed leaves the generator where it was, so frequent looks do not make the noise
  // repeat.
  set_noise(sim.noise, faults);
  if (faults.deaf) {
    // Repeated at each look while the list says deaf; it merely sets the same state again.
    become_deaf(sim.line);
  } else if (sim.line.deaf) {
    // Only on the change from deaf to hearing, because it discards the queued input. Done at every
    // look, it would throw away bytes that had just arrived.
    listen_again(sim.line);
  }
}

// How long the loop may sleep: until the next byte to send or take in, the next look into the
// control file (amid a frame: until it stalls) or the hang-up, whichever comes first.
int wait_ms(const Sim &sim) {
  const Time now = Clock::now();
  // Amid a frame run makes no look, so waking for next_look would be useless.
  Time until = amid_frame(sim.device, now) ? frame_stalls_at(sim.device) : sim.next_look;
  if (const std::optional<Time> due = next_due(sim.device)) {
    until = std::min(until, *due);
  }
  // Such a line is not polled for input, so only this timeout wakes the loop for its next byte.
  if (sim.line.busy && paced(sim.device)) {
    until = std::min(until, sim.line.take_next);
  }
  if (sim.line.hangup_at) {
    until = std::min(until, *sim.line.hangup_at);
  }
  const auto wait = std::chrono::duration_cast<microseconds>(until - now).count();
  // Rounded up to whole milliseconds: 1042 microseconds give (1042 + 999) / 1000 = 2. Rounding
  // down would wake the loop early and have it spin until the moment came. A moment already past
  // gives 0, never a negative number, which poll would take as no time limit.
  return wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
}

// Each pass handles a due hang-up, then the look at the list, then sleeps, and on waking takes
// input, updates the state file and sends. Returns 0 after a signal and 1 when no new terminal
// could be set up.
int run(Sim &sim, const std::string &link) {
  int status = 0;
  while (stop_requested == 0) {
    const Time now = Clock::now();
    if (sim.line.hangup_at && now >= *sim.line.hangup_at) {
      // The device is told first, before there is a new terminal that leftover output could reach.
      lose_line(sim.device);
      // This also clears hangup_at, so the hang-up happens once, and it has reported its own error
      // when it fails.
      if (!hang_up(sim.line, link)) {
        status = 1;
        break;
      }
    }
    // A frame in progress keeps the faults it began with.
    if (now >= sim.next_look && !amid_frame(sim.device, now)) {
      look_at_list(sim);
      // Counted from now and not from the missed moment, so a long frame is not followed by a
      // burst of looks.
      sim.next_look = now + look_interval;
    }
    // Unread bytes keep a descriptor readable. Polling for them while deaf, or before the next
    // paced byte is due, would return at once each time and keep the processor busy.
    const bool listening = !sim.line.deaf && !(sim.line.busy && paced(sim.device));
    // revents starts at 0, so a poll interrupted by a signal counts as no input.
    pollfd p{sim.line.master, static_cast<short>(listening ? POLLIN : 0), 0};
    poll(&p, 1, wait_ms(sim));
    // Called even without POLLIN, because a busy paced line takes its bytes by the clock.
    take_input(sim, (p.revents & POLLIN) != 0);
    // Before sending, so that a program that has seen the answer to its upload finds the new
    // set-up in the file.
    update_state(sim);
    send_due(sim);
  }
  return status;
}

// What main needs itself; the other options go straight into Sim.
struct Options {
  std::string link;
  std::string log_file;
};

// Takes the command line into SIM and OPTIONS. An exit status when the run ends here: help,
// version, a wrong option, a line log that cannot be opened.
std::optional<int> take_options(int argc, char **argv, Sim &sim, Options &options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(cp1252_to_utf8(text_of(SimText::help)).c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("zaft1-sim " ZAFT_VERSION_TEXT);
      return 0;
    } else if (arg == "--link" && has_value) {
      options.link = argv[++i];
    } else if (arg == "--log" && has_value) {
      options.log_file = argv[++i];
    } else if (arg == "--fault" && has_value) {
      sim.faults.list = argv[++i];
    } else if (arg == "--control" && has_value) {
      sim.faults.control_file = argv[++i];
    } else if (arg == "--state" && has_value) {
      sim.state_file = argv[++i];
    } else if (arg == "--no-pace") {
      sim.device.pace = false;
    } else if (arg == "--line-log" && has_value) {
      const char *file = argv[++i];
      sim.line.line_log = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (sim.line.line_log < 0) {
        sim_error("--line-log " + shown_name(file) + ": " + system_reason(errno));
        return 1;
      }
    } else {
      const bool known = arg == "--link" || arg == "--log" || arg == "--fault" ||
                         arg == "--control" || arg == "--line-log" || arg == "--state";
      sim_error((known ? say(SimText::option_without_value, {arg})
                       : say(SimText::unknown_option, {shown_name(arg)})) +
                "\n" + text_of(SimText::usage_hint));
      return 2;
    }
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  speak_users_language();
  Sim sim;
  Options options;
  if (const std::optional<int> done = take_options(argc, argv, sim, options)) {
    return *done;
  }
  std::string error;
  if (!parse_faults(sim.faults.list, sim.device.faults, error)) {
    sim_error("--fault: " + error);
    return 2;
  }
  if (!options.log_file.empty()) {
    sim.line.log = open(options.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (sim.line.log < 0) {
      sim_error("--log " + shown_name(options.log_file) + ": " + system_reason(errno));
      return 1;
    }
  }
  // Before the terminal is there, so that whoever finds the terminal finds the file too.
  if (!sim.state_file.empty() && !write_state(sim.state_file, sim.device.set_up)) {
    sim_error("--state " + shown_name(sim.state_file) + ": " + system_reason(errno));
    return 1;
  }
  if (!connect_line(sim.line, options.link)) {
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const int status = run(sim, options.link);
  if (!options.link.empty()) {
    remove_link(sim.line.path, options.link);
  }
  return status;
}
