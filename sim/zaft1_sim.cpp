// zaft1-sim: a stand-in for the ZAFT-1 bit-pattern generator on a pseudo-terminal. It takes
// upload frames and read-out requests as the device does, keeps the last set-up, paces what it
// sends at 9600 baud and can be told to misbehave in the ways a real line or device may.
//
// The device is described here on its own, without the program's code, so that tests against it
// check the program's frames rather than repeat them.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The build's version header; the host build of the simulator for the Windows tests has none.
#if __has_include("zaft_version.h")
#include "zaft_version.h"
#else
#define ZAFT_VERSION_TEXT "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr uint8_t start_mark = 0xC8;
constexpr uint8_t empty_pattern_mark = 0xC9;
constexpr uint8_t checksum_begin_mark = 0xCA;
constexpr uint8_t checksum_end_mark = 0xCB;
constexpr uint8_t readout_request_mark = 0xCD;
constexpr uint8_t completion_mark = 0xCE;
constexpr int record_size = 42;
constexpr int max_pattern = 256;
// Ten bit times at 9600 baud.
constexpr microseconds byte_time{1042};
// A frame that stops arriving for this long is dropped.
constexpr milliseconds frame_stall{1000};
// A filler byte: no mark, no zero, no digit.
constexpr uint8_t filler = 0x55;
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

struct Faults {
  bool silent = false;
  bool wrong_checksum = false;
  bool completion_later = false;
  int completion_ms = 1600;
  bool completion_never = false;
  bool late_checksum = false;
  int cut_tail = 0;
  int cut_head = 0;
  bool mark_in_record = false;
  bool long_reply = false;
  bool noise = false;
  bool raw_reply = false;
  std::vector<uint8_t> reply;
  bool no_pace = false;
  int delay_ms = 0;
  bool drop_pending = false;
  int late_once_ms = -1; // -1: no late-once
  bool silent_once = false;
  bool forget = false;
  bool deaf = false;
  int hangup_after_ms = -1; // -1: no hang-up
};

bool parse_hex(const std::string &hex, std::vector<uint8_t> &out) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char *end = nullptr;
    const std::string two = hex.substr(i, 2);
    const long v = std::strtol(two.c_str(), &end, 16);
    if (end != two.c_str() + 2) {
      return false;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

int count_of(const std::string &word, size_t eq) {
  return eq == std::string::npos ? 1 : std::atoi(word.c_str() + eq + 1);
}

// The milliseconds of a word NAME=MS; false when it has none.
bool ms_of(const std::string &word, size_t eq, int &ms) {
  if (eq == std::string::npos) {
    return false;
  }
  ms = std::max(0, std::atoi(word.c_str() + eq + 1));
  return true;
}

bool parse_faults(std::string list, Faults &f, std::string &error) {
  std::replace(list.begin(), list.end(), ',', ' ');
  std::istringstream in(list);
  std::string word;
  f = Faults{};
  while (in >> word) {
    const size_t eq = word.find('=');
    const std::string name = word.substr(0, eq);
    if (name == "none") {
    } else if (name == "silent") {
      f.silent = true;
    } else if (name == "wrong-checksum") {
      f.wrong_checksum = true;
    } else if (name == "completion-later") {
      f.completion_later = true;
      ms_of(word, eq, f.completion_ms);
    } else if (name == "completion-never") {
      f.completion_never = true;
    } else if (name == "late-checksum") {
      f.late_checksum = true;
    } else if (name == "short") {
      f.cut_tail = count_of(word, eq);
    } else if (name == "drop-head") {
      f.cut_head = count_of(word, eq);
    } else if (name == "mark-in-record") {
      f.mark_in_record = true;
    } else if (name == "long-reply") {
      f.long_reply = true;
    } else if (name == "noise") {
      f.noise = true;
    } else if (name == "reply" && eq != std::string::npos &&
               parse_hex(word.substr(eq + 1), f.reply)) {
      f.raw_reply = true;
    } else if (name == "no-pace") {
      f.no_pace = true;
    } else if (name == "delay" && ms_of(word, eq, f.delay_ms)) {
    } else if (name == "drop-pending") {
      f.drop_pending = true;
    } else if (name == "late-once" && ms_of(word, eq, f.late_once_ms)) {
    } else if (name == "silent-once") {
      f.silent_once = true;
    } else if (name == "forget") {
      f.forget = true;
    } else if (name == "deaf") {
      f.deaf = true;
    } else if (name == "hangup-after" && ms_of(word, eq, f.hangup_after_ms)) {
    } else {
      error = "unknown fault: " + word;
      return false;
    }
  }
  return true;
}

int32_t le32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

int32_t mean(const uint8_t *p, size_t n) {
  int32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += p[i];
  }
  return n == 0 ? 0 : sum / static_cast<int32_t>(n);
}

struct SetUp {
  std::vector<uint8_t> record;
  std::vector<uint8_t> pattern1, pattern2; // empty for an empty pattern
};

// What the program's window holds when it starts: start conditions 0, duration 1000, delays 0,
// bit durations 250, endless runs, two patterns of 23 bits.
SetUp initial_set_up() {
  SetUp s;
  s.record = {0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00};
  const char *bits = "10101001101101100101010";
  for (const char *c = bits; *c != 0; ++c) {
    s.pattern1.push_back(static_cast<uint8_t>(*c - '0'));
  }
  s.pattern2 = s.pattern1;
  return s;
}

int32_t checksum_of(const std::vector<uint8_t> &record, const std::vector<uint8_t> &p1,
                    const std::vector<uint8_t> &p2) {
  return mean(record.data(), record.size()) + mean(p1.data(), p1.size()) +
         mean(p2.data(), p2.size());
}

struct Pending {
  Clock::time_point due;
  uint8_t byte;
};

enum class Receiving { idle, record, pattern1, pattern2 };

struct Sim {
  int master = -1;
  int slave = -1;   // the device's own descriptor of the program's end, non-blocking
  std::string path; // the terminal's, as the program opens it
  int log = -1;
  int line_log = -1;
  int exchanges = 0;
  std::string control_file;
  std::string fault_list;
  bool pace = true;
  Faults faults;
  SetUp set_up = initial_set_up();
  std::deque<Pending> out;
  Receiving state = Receiving::idle;
  std::vector<uint8_t> frame_record, frame_p1, frame_p2;
  int32_t need = 0;
  Clock::time_point last_byte{};
  uint32_t noise_state = 0x2545F491u;
  // The input side of the line: while busy, the next of the program's bytes is due at take_next;
  // an idle line starts again with the next byte that arrives, with no credit for the pause.
  bool line_busy = false;
  Clock::time_point take_next{};
  bool late_once_spent = false;
  bool silent_once_spent = false;
  bool deaf = false;
  Clock::time_point next_look{};
  std::optional<Clock::time_point> hangup_at;
};

bool paced(const Sim &sim) { return sim.pace && !sim.faults.no_pace; }

std::string fault_text(const Sim &sim) {
  if (!sim.control_file.empty()) {
    std::ifstream in(sim.control_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find_first_not_of(" \t\r\n") != std::string::npos) {
      return text.str();
    }
  }
  return sim.fault_list;
}

void load_faults(Sim &sim) {
  std::string error;
  if (!parse_faults(fault_text(sim), sim.faults, error)) {
    std::fprintf(stderr, "zaft1-sim: %s; behaving\n", error.c_str());
    sim.faults = Faults{};
  }
}

void schedule(Sim &sim, const std::vector<uint8_t> &bytes, milliseconds delay, bool at_once) {
  const bool spaced = paced(sim) && !at_once;
  Clock::time_point t = Clock::now() + delay + milliseconds(sim.faults.delay_ms);
  if (!sim.out.empty() && spaced) {
    t = std::max(t, sim.out.back().due + byte_time);
  }
  for (uint8_t b : bytes) {
    sim.out.push_back(Pending{t, b});
    if (spaced) {
      t += byte_time;
    }
  }
}

std::vector<uint8_t> noise(Sim &sim) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < 16) {
    sim.noise_state ^= sim.noise_state << 13;
    sim.noise_state ^= sim.noise_state >> 17;
    sim.noise_state ^= sim.noise_state << 5;
    const auto b = static_cast<uint8_t>(sim.noise_state >> 24);
    if (b != 0 && (b < 0xC8 || b > 0xCE)) {
      bytes.push_back(b);
    }
  }
  return bytes;
}

void append_checksum(std::vector<uint8_t> &bytes, int32_t checksum) {
  bytes.push_back(checksum_begin_mark);
  for (char c : std::to_string(checksum)) {
    bytes.push_back(static_cast<uint8_t>(c));
  }
  bytes.push_back(checksum_end_mark);
}

// What the program must have set on its end of the line: the terminal's settings are those of
// both ends. Every deviation becomes one line of the line log.
void check_line(Sim &sim) {
  if (sim.line_log < 0) {
    return;
  }
  ++sim.exchanges;
  termios tio{};
  std::vector<std::string> wrong;
  if (tcgetattr(sim.slave, &tio) != 0) {
    wrong.push_back(std::string("settings unreadable: ") + std::strerror(errno));
  } else {
    const speed_t in = cfgetispeed(&tio);
    if (cfgetospeed(&tio) != B9600 || (in != B9600 && in != B0)) {
      wrong.push_back("not 9600 baud");
    }
    if ((tio.c_cflag & CSIZE) != CS8) {
      wrong.push_back("not 8 data bits");
    }
    if ((tio.c_cflag & PARENB) != 0) {
      wrong.push_back("parity on");
    }
    if ((tio.c_cflag & CSTOPB) != 0) {
      wrong.push_back("2 stop bits");
    }
    if ((tio.c_cflag & CRTSCTS) != 0) {
      wrong.push_back("RTS/CTS flow control on");
    }
    if ((tio.c_iflag & (IXON | IXOFF | IXANY)) != 0) {
      wrong.push_back("XON/XOFF flow control on");
    }
    if ((tio.c_iflag & ISTRIP) != 0) {
      wrong.push_back("input stripped to 7 bits");
    }
    if ((tio.c_oflag & OPOST) != 0) {
      wrong.push_back("output bytes translated");
    }
    if ((tio.c_iflag & (INLCR | IGNCR | ICRNL | PARMRK)) != 0 ||
        (tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) != 0) {
      wrong.push_back("input bytes translated or echoed");
    }
  }
  for (const std::string &w : wrong) {
    const std::string line = "exchange " + std::to_string(sim.exchanges) + ": " + w + "\n";
    if (write(sim.line_log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::fprintf(stderr, "zaft1-sim: line log write failed\n");
    }
  }
}

// A deaf line takes nothing more: its output is held, as a stalled adapter's or that of a port
// without a partner, so that the program's writes stall. A queue filled to the brim would not
// do: the program empties it when it purges the port at opening, and its frame would fit again.
void become_deaf(Sim &sim) {
  sim.deaf = true;
  sim.line_busy = false;
  tcflow(sim.slave, TCOOFF);
}

// Deafness needs no frame, since a deaf device never sees one: between frames the device looks
// for it. Listening again, it drops all that waits on its receive side.
void look_for_deafness(Sim &sim) {
  Faults f;
  std::string error;
  if (parse_faults(fault_text(sim), f, error) && f.deaf) {
    become_deaf(sim);
  } else if (sim.deaf) {
    // Dropped before the line runs again, so that none of the program's new bytes go with it.
    tcflush(sim.master, TCIFLUSH);
    tcflow(sim.slave, TCOON);
    sim.deaf = false;
  }
}

// A new frame or request: reload the faults. What the device still has to send goes on.
void begin_exchange(Sim &sim) {
  check_line(sim);
  load_faults(sim);
  Faults &f = sim.faults;
  if (f.deaf) {
    become_deaf(sim);
    return;
  }
  if (f.drop_pending) {
    sim.out.clear();
  }
  if (f.late_once_ms < 0) {
    sim.late_once_spent = false;
  } else if (sim.late_once_spent) {
    f.silent = true;
  } else {
    f.delay_ms += f.late_once_ms;
    sim.late_once_spent = true;
  }
  if (!f.silent_once) {
    sim.silent_once_spent = false;
  } else if (!sim.silent_once_spent) {
    f.silent = true;
    sim.silent_once_spent = true;
  }
  if (f.hangup_after_ms >= 0) {
    sim.hangup_at = Clock::now() + milliseconds(f.hangup_after_ms);
  }
}

// The faults that take the place of whichever reply was due: none at all, or exactly the bytes
// given. True when one of them did.
bool reply_replaced(Sim &sim) {
  if (sim.faults.raw_reply && !sim.faults.silent) {
    schedule(sim, sim.faults.reply, milliseconds(0), false);
  }
  return sim.faults.silent || sim.faults.raw_reply;
}

void answer_upload(Sim &sim) {
  const Faults &f = sim.faults;
  if (!f.forget) {
    sim.set_up = SetUp{sim.frame_record, sim.frame_p1, sim.frame_p2};
  }
  if (reply_replaced(sim)) {
    return;
  }
  // The checksum of the frame as received, whatever the device keeps of it.
  int32_t checksum = checksum_of(sim.frame_record, sim.frame_p1, sim.frame_p2);
  if (f.wrong_checksum) {
    ++checksum;
  }
  std::vector<uint8_t> reply = f.noise ? noise(sim) : std::vector<uint8_t>();
  append_checksum(reply, checksum);
  if (f.completion_later) {
    schedule(sim, reply, milliseconds(0), false);
    schedule(sim, {filler}, milliseconds(f.completion_ms / 2), false);
    schedule(sim, {completion_mark}, milliseconds(f.completion_ms), false);
    return;
  }
  if (!f.completion_never) {
    reply.push_back(completion_mark);
  }
  schedule(sim, reply, milliseconds(f.late_checksum ? 700 : 0), false);
}

void answer_readout(Sim &sim) {
  const Faults &f = sim.faults;
  if (reply_replaced(sim)) {
    return;
  }
  std::vector<uint8_t> record = sim.set_up.record;
  if (f.mark_in_record) {
    record[2] = checksum_end_mark;
  }
  const SetUp &s = sim.set_up;
  std::vector<uint8_t> reply = f.noise ? noise(sim) : std::vector<uint8_t>();
  reply.push_back(start_mark);
  reply.insert(reply.end(), record.begin(), record.end());
  for (const std::vector<uint8_t> *p : {&s.pattern1, &s.pattern2}) {
    if (p->empty()) {
      reply.push_back(empty_pattern_mark);
    } else {
      reply.insert(reply.end(), p->begin(), p->end());
    }
  }
  int32_t checksum = checksum_of(record, s.pattern1, s.pattern2);
  if (f.wrong_checksum) {
    ++checksum;
  }
  append_checksum(reply, checksum);
  const size_t tail = std::min(reply.size(), static_cast<size_t>(std::max(f.cut_tail, 0)));
  reply.resize(reply.size() - tail);
  const size_t head = std::min(reply.size(), static_cast<size_t>(std::max(f.cut_head, 0)));
  reply.erase(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(head));
  if (f.long_reply && reply.size() < 1100) {
    reply.resize(1100, filler);
  }
  schedule(sim, reply, milliseconds(0), f.long_reply);
}

int32_t pattern_need(int32_t length) { return length > 0 ? length : 1; }

void receive(Sim &sim, uint8_t byte) {
  const auto now = Clock::now();
  if (sim.state != Receiving::idle && now - sim.last_byte > frame_stall) {
    sim.state = Receiving::idle;
  }
  sim.last_byte = now;
  switch (sim.state) {
  case Receiving::idle:
    if (byte == start_mark) {
      begin_exchange(sim);
      if (sim.deaf) {
        return;
      }
      sim.frame_record.clear();
      sim.frame_p1.clear();
      sim.frame_p2.clear();
      sim.state = Receiving::record;
    } else if (byte == readout_request_mark) {
      begin_exchange(sim);
      if (!sim.deaf) {
        answer_readout(sim);
      }
    }
    return;
  case Receiving::record: {
    sim.frame_record.push_back(byte);
    if (sim.frame_record.size() < record_size) {
      return;
    }
    const int32_t l1 = le32(&sim.frame_record[34]);
    const int32_t l2 = le32(&sim.frame_record[38]);
    if (l1 > max_pattern || l2 > max_pattern) {
      sim.state = Receiving::idle;
      return;
    }
    sim.need = pattern_need(l1);
    sim.state = Receiving::pattern1;
    return;
  }
  case Receiving::pattern1:
  case Receiving::pattern2: {
    const bool first = sim.state == Receiving::pattern1;
    const int32_t length = le32(&sim.frame_record[first ? 34 : 38]);
    if (length > 0) {
      (first ? sim.frame_p1 : sim.frame_p2).push_back(byte);
    }
    if (--sim.need > 0) {
      return;
    }
    if (first) {
      sim.need = pattern_need(le32(&sim.frame_record[38]));
      sim.state = Receiving::pattern2;
    } else {
      sim.state = Receiving::idle;
      answer_upload(sim);
    }
    return;
  }
  }
}

bool amid_frame(const Sim &sim, Clock::time_point now) {
  return sim.state != Receiving::idle && now - sim.last_byte <= frame_stall;
}

// Takes in what the line has carried by now: paced, one byte a byte time while bytes keep
// coming, the first after a pause at once. Unpaced, all there is, but the first byte of an
// exchange alone, so that the list it loads decides how the rest comes in.
void take_input(Sim &sim, bool readable) {
  if (sim.deaf) {
    return;
  }
  const auto now = Clock::now();
  uint8_t buffer[4096];
  size_t allowed = amid_frame(sim, now) ? sizeof buffer : 1;
  const bool spaced = paced(sim);
  if (spaced) {
    if (!sim.line_busy) {
      if (!readable) {
        return;
      }
      sim.take_next = std::max(sim.take_next, now);
    }
    if (now < sim.take_next) {
      return;
    }
    allowed = std::min(sizeof buffer, static_cast<size_t>(1 + (now - sim.take_next) / byte_time));
  } else if (!readable) {
    return;
  }
  const ssize_t n = read(sim.master, buffer, allowed);
  const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
  if (spaced) {
    sim.take_next += byte_time * static_cast<int32_t>(got);
  }
  sim.line_busy = spaced && got == allowed;
  size_t taken = 0;
  while (taken < got && !sim.deaf) {
    receive(sim, buffer[taken++]);
  }
  // What came after the device turned deaf never reached it.
  if (sim.log >= 0 && taken > 0 && write(sim.log, buffer, taken) != static_cast<ssize_t>(taken)) {
    std::fprintf(stderr, "zaft1-sim: log write failed\n");
  }
}

// Sends what is due. A byte the terminal cannot take because nobody reads it is lost, as on a
// line without flow control: the device never waits for the line.
void send_due(Sim &sim) {
  const auto now = Clock::now();
  std::vector<uint8_t> bytes;
  while (!sim.out.empty() && sim.out.front().due <= now) {
    bytes.push_back(sim.out.front().byte);
    sim.out.pop_front();
  }
  if (!bytes.empty() && write(sim.master, bytes.data(), bytes.size()) < 0) {
    // Lost with the rest of a short write.
  }
}

bool open_terminal(Sim &sim) {
  sim.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (sim.master < 0 || grantpt(sim.master) != 0 || unlockpt(sim.master) != 0) {
    return false;
  }
  const char *name = ptsname(sim.master);
  if (name == nullptr) {
    return false;
  }
  sim.path = name;
  // The device holds the terminal's other end open too, so that it never sees a hang-up between
  // two exchanges and the port's settings last from one opening to the next. Non-blocking: the
  // device never waits on it.
  sim.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (sim.slave < 0) {
    return false;
  }
  termios tio{};
  if (tcgetattr(sim.slave, &tio) != 0) {
    return false;
  }
  // Raw bytes as a serial driver would present them, but set up wrongly, as another program may
  // leave a port: only the program's own set-up makes the line right. A pseudo-terminal holds no
  // parity (its driver clears PARENB and forces CS8), so two stop bits stand in for it. Input
  // and output are translated and input is canonical, as on a terminal that nobody set raw. No
  // echo even so: echo would hand the device its own replies as input.
  tio.c_iflag = ICRNL | IXON | IXOFF;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ICANON | ISIG | IEXTEN;
  tio.c_cflag = CS8 | CSTOPB | CRTSCTS | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B19200);
  cfsetospeed(&tio, B19200);
  if (tcsetattr(sim.slave, TCSANOW, &tio) != 0) {
    return false;
  }
  const int flags = fcntl(sim.master, F_GETFL);
  fcntl(sim.master, F_SETFL, flags | O_NONBLOCK);
  return true;
}

bool make_link(const std::string &target, const std::string &link) {
  // Only a link is ever replaced: a mistyped path must not cost a file.
  struct stat existing {};
  if (lstat(link.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    errno = EEXIST;
    return false;
  }
  const std::string temporary = link + ".zaft1-sim-new";
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    return false;
  }
  return rename(temporary.c_str(), link.c_str()) == 0;
}

void remove_link(const std::string &target, const std::string &link) {
  char buffer[4096] = {};
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n > 0 && target == std::string(buffer, static_cast<size_t>(n))) {
    unlink(link.c_str());
  }
}

// Opens a new terminal, points the link at it and tells its path.
bool connect(Sim &sim, const std::string &link) {
  if (!open_terminal(sim)) {
    std::fprintf(stderr, "zaft1-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    return false;
  }
  if (!link.empty() && !make_link(sim.path, link)) {
    std::fprintf(stderr, "zaft1-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
    return false;
  }
  std::printf("%s\n", sim.path.c_str());
  std::fflush(stdout);
  return true;
}

// The adapter pulled out and plugged in again: the program's end of the old terminal reports a
// hang-up, and the link leads to a new terminal, set up wrongly as any new one. Only the set-up
// the device holds survives.
// The new terminal is linked before the old one closes, so that a program that sees the hang-up
// and opens the port again at once finds the new line, never a link to nothing.
bool hang_up(Sim &sim, const std::string &link) {
  const std::string old_path = sim.path;
  const int old_master = sim.master;
  const int old_slave = sim.slave;
  sim.hangup_at.reset();
  sim.out.clear();
  sim.state = Receiving::idle;
  sim.line_busy = false;
  const bool connected = connect(sim, link);
  close(old_slave);
  close(old_master);
  if (!connected && !link.empty()) {
    remove_link(old_path, link);
  }
  return connected;
}

// How long the loop may sleep: until the next byte to send or take in, the next look into the
// control file (amid a frame: until it stalls) or the hang-up, whichever comes first.
int wait_ms(const Sim &sim) {
  const auto now = Clock::now();
  Clock::time_point until = amid_frame(sim, now) ? sim.last_byte + frame_stall : sim.next_look;
  if (!sim.out.empty()) {
    until = std::min(until, sim.out.front().due);
  }
  if (sim.line_busy && paced(sim)) {
    until = std::min(until, sim.take_next);
  }
  if (sim.hangup_at) {
    until = std::min(until, *sim.hangup_at);
  }
  const auto wait = std::chrono::duration_cast<microseconds>(until - now).count();
  return wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
}

} // namespace

int main(int argc, char **argv) {
  Sim sim;
  std::string link;
  std::string log_file;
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
      link = argv[++i];
    } else if (arg == "--log" && has_value) {
      log_file = argv[++i];
    } else if (arg == "--fault" && has_value) {
      sim.fault_list = argv[++i];
    } else if (arg == "--control" && has_value) {
      sim.control_file = argv[++i];
    } else if (arg == "--no-pace") {
      sim.pace = false;
    } else if (arg == "--line-log" && has_value) {
      const char *file = argv[++i];
      sim.line_log = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (sim.line_log < 0) {
        std::fprintf(stderr, "zaft1-sim: cannot open %s: %s\n", file, std::strerror(errno));
        return 1;
      }
    } else {
      std::fprintf(stderr, "zaft1-sim: unknown or incomplete option %s\n%s", arg.c_str(), usage);
      return 2;
    }
  }
  std::string error;
  if (!parse_faults(sim.fault_list, sim.faults, error)) {
    std::fprintf(stderr, "zaft1-sim: %s\n", error.c_str());
    return 2;
  }
  if (!log_file.empty()) {
    sim.log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (sim.log < 0) {
      std::fprintf(stderr, "zaft1-sim: cannot open %s: %s\n", log_file.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  if (!connect(sim, link)) {
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  int status = 0;
  while (stop_requested == 0) {
    const auto now = Clock::now();
    if (sim.hangup_at && now >= *sim.hangup_at && !hang_up(sim, link)) {
      status = 1;
      break;
    }
    if (now >= sim.next_look && !amid_frame(sim, now)) {
      look_for_deafness(sim);
      sim.next_look = now + look_interval;
    }
    const bool listening = !sim.deaf && !(sim.line_busy && paced(sim));
    pollfd p{sim.master, static_cast<short>(listening ? POLLIN : 0), 0};
    poll(&p, 1, wait_ms(sim));
    take_input(sim, (p.revents & POLLIN) != 0);
    send_due(sim);
  }
  if (!link.empty()) {
    remove_link(sim.path, link);
  }
  return status;
}
