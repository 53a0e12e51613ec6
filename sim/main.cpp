// zaft1-sim: a stand-in for the ZAFT-1 bit-pattern generator on a pseudo-terminal. It takes
// upload frames and read-out requests as the device does, keeps the last set-up, paces what it
// sends at 9600 baud and can be told to misbehave in the ways a real line or device may.
//
// Here are its options and the loop that carries bytes between the line (pty_line) and the
// device (device_model), loading each exchange's faults (faults) as it begins.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/line_time.h"
#include "sim/pty_line.h"

// The build's version header; the host build of the simulator for the Windows tests has none.
#if __has_include("zaft_version.h")
#include "zaft_version.h"
#else
#define ZAFT_VERSION_TEXT "unknown"
#endif

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// How often the device looks into the control file between frames.
constexpr milliseconds look_interval{20};

const char *usage = R"(usage: zaft1-sim [options]

Simulates a ZAFT-1 on a new pseudo-terminal and prints the terminal's path on the first line of
standard output. It runs until it is sent SIGTERM or SIGINT.

The device takes an upload frame (start mark C8, the 42-byte record, then each pattern as many
bytes as the record's length field says, or one empty-pattern mark C9 for a length of 0 or
below), keeps the set-up and answers CA, the checksum as decimal digits, CB and the completion
mark CE. The checksum is the integer mean of the record's bytes plus that of each non-empty
pattern. A read-out request CD is answered C8, the record, pattern 1 (or C9), pattern 2 (or C9),
CA, the checksum digits, CB. Before the first upload the device holds the program's initial
set-up. Bytes outside a frame are ignored; a frame with a pattern length above 256 is dropped, and
so is a frame that stalls for a second. The device takes the program's bytes in at 9600 baud, one
byte every 1.04 ms, so that a frame takes as long to arrive as on a real line. What the device has
begun to send is sent, even when a new frame or request comes first, and stays on the terminal
until the program reads or purges it; a byte the terminal cannot take because nobody reads it is
lost, as on a line without flow control.

The terminal starts set up wrongly, as a port another program used may be left: 19200 baud, 2
stop bits, XON/XOFF and RTS/CTS flow control (a pseudo-terminal holds no parity and always 8 data
bits), input and output translated and input canonical, as on a terminal nobody set raw. Only
the program's own set-up makes the line right, and the line log shows what it set. Echo stays
off: echo would hand the device its own replies as input. A new terminal after a hang-up
(hangup-after) starts so again.

Options:
  --link PATH     make PATH a symbolic link to the terminal (for instance a Wine prefix's
                  dosdevices/com5); an existing link is replaced, any other file is left
                  alone (and the simulator stops), and the link is removed at exit
  --log FILE      append every byte received to FILE, unchanged (tests compare frames with it)
  --fault LIST    misbehave as LIST says (below); the default is none
  --control FILE  at the start of every frame or request read LIST from FILE instead; a missing
                  or empty file means the --fault list; between frames the device also looks
                  into FILE every 20 ms for deaf
  --no-pace       send and take in at once instead of one byte every 1.04 ms (9600 baud)
  --line-log FILE at the start of every frame or request check the terminal's line settings
                  (9600 baud, 8 data bits, no parity, 1 stop bit, no hardware or XON/XOFF flow
                  control, no stripping or translation of input or output bytes) and append a
                  line to FILE for each one that is wrong
  --help          show this text
  --version       show the version

LIST is one or more of these words, separated by spaces or commas:
  none              behave
  silent            never answer
  wrong-checksum    state a checksum one higher than the right one (upload and read-out)
  completion-later=MS
                    upload: the checksum text at once, a byte without the completion mark
                    MS/2 ms later and the completion mark MS ms later (MS defaults to 1600)
  completion-never  upload: the checksum text, never the completion mark
  late-checksum     upload: the whole reply only 700 ms after the frame
  short=N           read-out: the reply without its last N bytes (N defaults to 1)
  drop-head=N       read-out: the reply without its first N bytes (N defaults to 1)
  mark-in-record    read-out: the record's byte 2 (the low byte of the start-condition duration)
                    holds CB, a checksum end mark
  long-reply        read-out: the reply followed by filler bytes 55 to 1100 bytes in all, sent
                    at once whatever the pacing
  delay=MS          every reply begins MS milliseconds later than it would
  noise             every reply is preceded by 16 bytes of line noise (pseudo-random bytes that
                    are neither zero nor one of the marks C8 to CE)
  reply=HEX         answer exactly these bytes (hex digits, two a byte), to an upload or a
                    read-out
  no-pace           as --no-pace, for this exchange
  drop-pending      a new frame or request drops what the device still had to send
  late-once=MS      the first frame or request read with this list is answered MS ms late (as
                    delay=MS), every later one not at all; an exchange whose list lacks it arms
                    it again
  silent-once       the first frame or request read with this list gets no answer, every later
                    one is answered; an exchange whose list lacks it arms it again
  forget            upload: confirm the frame as usual but keep the set-up held before it
  deaf              stop reading the line, and the line takes nothing more (its output is held,
                    as a stalled adapter's), so that the program's writes stall. It needs no
                    frame: the device looks for it between frames. Once a look finds a list
                    without it, the device drops all that was queued towards it and listens
                    again; nothing sent to it while deaf reaches the --log
  hangup-after=MS   MS ms after a frame or request began, close the terminal, as an adapter
                    pulled out: the program's end reports a hang-up. Then open a new terminal, as
                    the adapter plugged in again, point --link at it and print its path as a
                    further line of standard output; the set-up held survives, nothing still to
                    send reaches the new terminal
)";

volatile sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

struct Sim {
  Device device;
  PtyLine line;
  FaultSource faults;
  Time next_look{};
};

// A frame or request begins: the line's settings are checked and the exchange's faults loaded
// first, and the answer counts from when they are in.
Time begin_on_line(Sim &sim) {
  check_line(sim.line);
  begin_exchange(sim.device, exchange_faults(sim.faults));
  const Faults &f = sim.device.faults;
  if (f.deaf) {
    become_deaf(sim.line);
  } else if (f.hangup_after_ms >= 0) {
    sim.line.hangup_at = Clock::now() + milliseconds(f.hangup_after_ms);
  }
  return Clock::now();
}

void take_input(Sim &sim, bool readable) {
  const Time now = Clock::now();
  uint8_t buffer[4096];
  const size_t got = take_in(sim.line, now, readable, paced(sim.device),
                             amid_frame(sim.device, now), buffer, sizeof buffer);
  size_t taken = 0;
  while (taken < got && !sim.line.deaf) {
    const uint8_t byte = buffer[taken++];
    Time at = Clock::now();
    if (begins_exchange(sim.device, byte, at)) {
      at = begin_on_line(sim);
    }
    receive(sim.device, byte, at);
  }
  // What came after the device turned deaf never reached it.
  log_received(sim.line, buffer, taken);
}

void send_due(Sim &sim) {
  const std::vector<uint8_t> bytes = take_due(sim.device, Clock::now());
  send_bytes(sim.line, bytes.data(), bytes.size());
}

// Deafness needs no frame, since a deaf device never sees one: between frames the device looks
// for it.
void look_for_deafness(Sim &sim) {
  if (deaf_wanted(sim.faults)) {
    become_deaf(sim.line);
  } else if (sim.line.deaf) {
    listen_again(sim.line);
  }
}

// How long the loop may sleep: until the next byte to send or take in, the next look into the
// control file (amid a frame: until it stalls) or the hang-up, whichever comes first.
int wait_ms(const Sim &sim) {
  const Time now = Clock::now();
  Time until = amid_frame(sim.device, now) ? frame_stalls_at(sim.device) : sim.next_look;
  if (const std::optional<Time> due = next_due(sim.device)) {
    until = std::min(until, *due);
  }
  if (sim.line.busy && paced(sim.device)) {
    until = std::min(until, sim.line.take_next);
  }
  if (sim.line.hangup_at) {
    until = std::min(until, *sim.line.hangup_at);
  }
  const auto wait = std::chrono::duration_cast<microseconds>(until - now).count();
  return wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
}

int run(Sim &sim, const std::string &link) {
  int status = 0;
  while (stop_requested == 0) {
    const Time now = Clock::now();
    if (sim.line.hangup_at && now >= *sim.line.hangup_at) {
      lose_line(sim.device);
      if (!hang_up(sim.line, link)) {
        status = 1;
        break;
      }
    }
    if (now >= sim.next_look && !amid_frame(sim.device, now)) {
      look_for_deafness(sim);
      sim.next_look = now + look_interval;
    }
    const bool listening = !sim.line.deaf && !(sim.line.busy && paced(sim.device));
    pollfd p{sim.line.master, static_cast<short>(listening ? POLLIN : 0), 0};
    poll(&p, 1, wait_ms(sim));
    take_input(sim, (p.revents & POLLIN) != 0);
    send_due(sim);
  }
  return status;
}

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
      std::fputs(usage, stdout);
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
    } else if (arg == "--no-pace") {
      sim.device.pace = false;
    } else if (arg == "--line-log" && has_value) {
      const char *file = argv[++i];
      sim.line.line_log = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (sim.line.line_log < 0) {
        std::fprintf(stderr, "zaft1-sim: cannot open %s: %s\n", file, std::strerror(errno));
        return 1;
      }
    } else {
      std::fprintf(stderr, "zaft1-sim: unknown or incomplete option %s\n%s", arg.c_str(), usage);
      return 2;
    }
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  Sim sim;
  Options options;
  if (const std::optional<int> done = take_options(argc, argv, sim, options)) {
    return *done;
  }
  std::string error;
  if (!parse_faults(sim.faults.list, sim.device.faults, error)) {
    std::fprintf(stderr, "zaft1-sim: %s\n", error.c_str());
    return 2;
  }
  if (!options.log_file.empty()) {
    sim.line.log = open(options.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (sim.line.log < 0) {
      std::fprintf(stderr, "zaft1-sim: cannot open %s: %s\n", options.log_file.c_str(),
                   std::strerror(errno));
      return 1;
    }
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
