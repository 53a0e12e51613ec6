#include "sim/pty_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/encoding.h"
#include "sim/texts.h"

namespace {

// Raw bytes as a serial driver would present them, but set up wrongly, as another program may
// leave a port: only the program's own set-up makes the line right. A pseudo-terminal holds no
// parity (its driver clears PARENB and forces CS8), so two stop bits stand in for it. Input and
// output are translated and input is canonical, as on a terminal that nobody set raw. No echo
// even so: echo would hand the device its own replies as input.
bool set_up_wrongly(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    return false;
  }
  tio.c_iflag = ICRNL | IXON | IXOFF;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ICANON | ISIG | IEXTEN;
  tio.c_cflag = CS8 | CSTOPB | CRTSCTS | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B19200);
  cfsetospeed(&tio, B19200);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool open_terminal(PtyLine &line) {
  line.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.master < 0 || grantpt(line.master) != 0 || unlockpt(line.master) != 0) {
    return false;
  }
  const char *name = ptsname(line.master);
  if (name == nullptr) {
    return false;
  }
  line.path = name;
  // The device holds the terminal's other end open too, so that it never sees a hang-up between
  // two exchanges and the port's settings last from one opening to the next. Non-blocking: the
  // device never waits on it.
  line.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (line.slave < 0 || !set_up_wrongly(line.slave)) {
    return false;
  }
  const int flags = fcntl(line.master, F_GETFL);
  fcntl(line.master, F_SETFL, flags | O_NONBLOCK);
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

// The settings of the terminal, which are those of both its ends, that differ from the line's.
std::vector<std::string> wrong_settings(int fd) {
  termios tio{};
  std::vector<std::string> wrong;
  if (tcgetattr(fd, &tio) != 0) {
    wrong.push_back(say(SimText::settings_unreadable, {system_reason(errno)}));
    return wrong;
  }
  const speed_t in = cfgetispeed(&tio);
  if (cfgetospeed(&tio) != B9600 || (in != B9600 && in != B0)) {
    wrong.push_back(text_of(SimText::not_9600_baud));
  }
  if ((tio.c_cflag & CSIZE) != CS8) {
    wrong.push_back(text_of(SimText::not_8_data_bits));
  }
  if ((tio.c_cflag & PARENB) != 0) {
    wrong.push_back(text_of(SimText::parity_on));
  }
  if ((tio.c_cflag & CSTOPB) != 0) {
    wrong.push_back(text_of(SimText::two_stop_bits));
  }
  if ((tio.c_cflag & CRTSCTS) != 0) {
    wrong.push_back(text_of(SimText::rts_cts_on));
  }
  if ((tio.c_iflag & (IXON | IXOFF | IXANY)) != 0) {
    wrong.push_back(text_of(SimText::xon_xoff_on));
  }
  if ((tio.c_iflag & ISTRIP) != 0) {
    wrong.push_back(text_of(SimText::input_stripped));
  }
  if ((tio.c_oflag & OPOST) != 0) {
    wrong.push_back(text_of(SimText::output_translated));
  }
  if ((tio.c_iflag & (INLCR | IGNCR | ICRNL | PARMRK)) != 0 ||
      (tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) != 0) {
    wrong.push_back(text_of(SimText::input_translated));
  }
  return wrong;
}

} // namespace

bool connect_line(PtyLine &line, const std::string &link) {
  if (!open_terminal(line)) {
    sim_error(say(SimText::no_terminal, {system_reason(errno)}));
    return false;
  }
  if (!link.empty() && !make_link(line.path, link)) {
    sim_error(say(SimText::no_link, {shown_name(link), system_reason(errno)}));
    return false;
  }
  std::printf("%s\n", line.path.c_str());
  std::fflush(stdout);
  return true;
}

// The new terminal is linked before the old one closes, so that a program that sees the hang-up
// and opens the port again at once finds the new line, never a link to nothing. It starts set up
// wrongly, as any new one.
bool hang_up(PtyLine &line, const std::string &link) {
  const std::string old_path = line.path;
  const int old_master = line.master;
  const int old_slave = line.slave;
  line.hangup_at.reset();
  line.busy = false;
  const bool connected = connect_line(line, link);
  close(old_slave);
  close(old_master);
  if (!connected && !link.empty()) {
    remove_link(old_path, link);
  }
  return connected;
}

void remove_link(const std::string &target, const std::string &link) {
  char buffer[4096] = {};
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n > 0 && target == std::string(buffer, static_cast<size_t>(n))) {
    unlink(link.c_str());
  }
}

void check_line(PtyLine &line) {
  if (line.line_log < 0) {
    return;
  }
  ++line.exchanges;
  for (const std::string &w : wrong_settings(line.slave)) {
    const std::string text =
        cp1252_to_utf8(say(SimText::exchange_finding, {line.exchanges, w}) + "\n");
    if (write(line.line_log, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      sim_error(say(SimText::line_log_unwritable, {system_reason(errno)}));
    }
  }
}

// A queue filled to the brim would not do for deafness: the program empties it when it purges
// the port at opening, and its frame would fit again. A stalled output, as a stalled adapter's
// or that of a port without a partner, does.
void become_deaf(PtyLine &line) {
  line.deaf = true;
  line.busy = false;
  tcflow(line.slave, TCOOFF);
}

// Dropped before the line runs again, so that none of the program's new bytes go with it.
void listen_again(PtyLine &line) {
  tcflush(line.master, TCIFLUSH);
  tcflow(line.slave, TCOON);
  line.deaf = false;
}

size_t take_in(PtyLine &line, Time now, bool readable, bool paced, bool amid_frame, uint8_t *buffer,
               size_t size) {
  if (line.deaf) {
    return 0;
  }
  size_t allowed = amid_frame ? size : 1;
  if (paced) {
    if (!line.busy) {
      if (!readable) {
        return 0;
      }
      line.take_next = std::max(line.take_next, now);
    }
    if (now < line.take_next) {
      return 0;
    }
    allowed = std::min(size, static_cast<size_t>(1 + (now - line.take_next) / byte_time));
  } else if (!readable) {
    return 0;
  }
  const ssize_t n = read(line.master, buffer, allowed);
  const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
  if (paced) {
    line.take_next += byte_time * static_cast<int32_t>(got);
  }
  line.busy = paced && got == allowed;
  return got;
}

void log_received(const PtyLine &line, const uint8_t *bytes, size_t count) {
  if (line.log >= 0 && count > 0 && write(line.log, bytes, count) != static_cast<ssize_t>(count)) {
    sim_error(say(SimText::log_unwritable, {system_reason(errno)}));
  }
}

void send_bytes(PtyLine &line, const uint8_t *bytes, size_t count) {
  if (count > 0 && write(line.master, bytes, count) < 0) {
    // Lost with the rest of a short write.
  }
}
