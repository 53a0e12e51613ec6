// The TCP line and a device server's raw port (socket://) against a server in the test itself on
// loopback: bytes pass unchanged, what the server says before the exchange is dropped or tells
// why it turned the connection away, and its end is reported after the bytes before it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "line/device_server.h"

namespace {

constexpr LineSettings line_9600_8n1{9600, 8, Parity::none, StopBits::one, FlowControl::none,
                                     false};

// A listening socket on a free loopback port.
struct Listener {
  int fd = -1;
  uint16_t port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), size) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
  std::string name() const { return "socket://127.0.0.1:" + std::to_string(port); }
};

void send_text(int fd, const std::string &text) {
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// A raw line to the listener, and in server the connection it accepted.
Line open_accepted(Listener &listener, int &server) {
  std::thread accepting([&] { server = accept(listener.fd, nullptr, nullptr); });
  Line line = open_any_line(listener.name(), line_9600_8n1, 1000);
  accepting.join();
  return line;
}

std::string read_all(Line &line) {
  std::string got;
  uint8_t buffer[64];
  while (line_wait(line, 100) > 0) {
    const int32_t n = line_read(line, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    got.append(reinterpret_cast<char *>(buffer), static_cast<size_t>(n));
  }
  return got;
}

TEST(TcpLine, BytesPassUnchangedAndWhatCameBeforeTheExchangeIsDropped) {
  Listener listener;
  int server = -1;
  std::thread accepting([&] {
    server = accept(listener.fd, nullptr, nullptr);
    send_text(server, "greeting");
  });
  Line line = open_any_line(listener.name(), line_9600_8n1, 1000);
  accepting.join();
  ASSERT_TRUE(line_is_open(line)) << static_cast<int>(line.failure.kind);
  send_text(server, "stale");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  LineTrace trace{};
  line.trace = &trace;
  const uint8_t frame[] = {0x00, 0xFF, 0x11, 0xCD};
  ASSERT_EQ(line_write(line, frame, sizeof frame), 4);
  char received[8] = {};
  ASSERT_EQ(recv(server, received, sizeof received, 0), 4) << "0xFF goes out as it is";
  EXPECT_EQ(std::string(received, 4), std::string(reinterpret_cast<const char *>(frame), 4));
  ASSERT_GE(trace.entry_count, 1);
  EXPECT_EQ(trace.entries[0].note, TraceNote::early_bytes_dropped);
  EXPECT_EQ(trace.entries[0].note_value, 5u);
  send_text(server, std::string("\xFF\xCE", 2));
  EXPECT_EQ(read_all(line), std::string("\xFF\xCE", 2));
  close(server);
}

TEST(TcpLine, TheBytesBeforeTheEndAreReadThenTheEndIsReported) {
  Listener listener;
  int server = -1;
  Line line = open_accepted(listener, server);
  ASSERT_TRUE(line_is_open(line));
  const uint8_t request = 0xCD;
  ASSERT_EQ(line_write(line, &request, 1), 1);
  send_text(server, "reply");
  close(server);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_all(line), "reply");
  EXPECT_EQ(line_wait(line, 100), line_broken);
  EXPECT_EQ(line.failure.kind, LineFailureKind::server_closed);
}

// Bytes taken in by one look and the end found by the next: the bytes are still read first
// (ser2net's "Port already in use" was lost so, the close winning over its words).
TEST(TcpLine, BytesTakenInBeforeTheEndWasSeenAreReadFirst) {
  Listener listener;
  int server = -1;
  Line line = open_accepted(listener, server);
  ASSERT_TRUE(line_is_open(line));
  send_text(server, "busy");
  ASSERT_EQ(line_wait(line, 1000), 4) << "taken in";
  close(server);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(line_bytes_waiting(line), 4) << "the end is seen, the bytes still wait";
  uint8_t got[8];
  EXPECT_EQ(line_read(line, got, sizeof got), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(got), 4), "busy");
  EXPECT_EQ(line_bytes_waiting(line), line_broken);
  EXPECT_EQ(line.failure.kind, LineFailureKind::server_closed);
}

// A server far away may turn the connection away after the first exchange began: a connection
// that carried nothing but text when it ended keeps that text as the server's words, and its
// end as busy when they say so. A device's reply is no words.
TEST(TcpLine, TheWordsOfAServerThatEndsTheConnectionAreKept) {
  struct Case {
    const char *what;
    std::string sent;
    LineFailureKind kind;
    const char *words;
  };
  const Case cases[] = {
      {"busy", "Port already in use\r\n", LineFailureKind::server_busy, "Port already in use"},
      {"other words", "Device open failure: no such file", LineFailureKind::server_closed,
       "Device open failure: no such file"},
      {"a device's reply",
       "\xCA"
       "30\xCB\xCE",
       LineFailureKind::server_closed, ""},
      {"nothing", "", LineFailureKind::server_closed, ""},
  };
  for (const Case &c : cases) {
    Listener listener;
    int server = -1;
    Line line = open_accepted(listener, server);
    ASSERT_TRUE(line_is_open(line)) << c.what;
    const uint8_t request = 0xCD;
    ASSERT_EQ(line_write(line, &request, 1), 1);
    send_text(server, c.sent);
    close(server);
    EXPECT_EQ(read_all(line), c.sent) << c.what;
    EXPECT_EQ(line_wait(line, 1000), line_broken) << c.what;
    EXPECT_EQ(line.failure.kind, c.kind) << c.what;
    EXPECT_EQ(line.failure.server_text, c.words) << c.what;
  }
}

// A server that turns each connection away is asked again for a while, then named by what it
// said; one that lets its device go meanwhile (ser2net does some 10 ms after the last client's
// close) gives the line.
TEST(TcpLine, AServerThatTurnsTheConnectionAwayIsAskedAgainThenNamedByWhatItSaid) {
  struct Case {
    const char *said;
    int turned_away;      // connections turned away before one is served; -1: every one
    LineFailureKind kind; // none: the line opens
  };
  const Case cases[] = {
      {"Port already in use\r\n", -1, LineFailureKind::server_busy},
      {"", -1, LineFailureKind::closed_before_exchange},
      {"Port already in use\r\n", 1, LineFailureKind::none},
      {"", 2, LineFailureKind::none},
  };
  for (const Case &c : cases) {
    Listener listener;
    std::atomic<bool> done{false};
    std::atomic<int> connections{0};
    int served = -1;
    std::thread accepting([&] {
      while (!done) {
        pollfd p{listener.fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
          continue;
        }
        const int server = accept(listener.fd, nullptr, nullptr);
        if (c.turned_away >= 0 && connections++ == c.turned_away) {
          served = server; // kept open: this one is served
          continue;
        }
        if (*c.said != '\0') {
          send_text(server, c.said);
        }
        close(server);
      }
    });
    const Line line = open_any_line(listener.name(), line_9600_8n1, 2000);
    done = true;
    accepting.join();
    if (served >= 0) {
      close(served);
    }
    EXPECT_EQ(line_is_open(line), c.kind == LineFailureKind::none) << c.said << c.turned_away;
    EXPECT_EQ(line.failure.kind, c.kind) << c.said << c.turned_away;
    if (c.kind != LineFailureKind::none) {
      EXPECT_EQ(line.failure.server_text, std::string(c.said).substr(0, 19)) << c.said;
    }
  }
}

// A Telnet server named as socket:// would turn each 0xFF of a frame into a command: it is named
// as such before anything is sent, whether it opens with an option or with a subnegotiation. A
// device's own 0xFF bytes before the exchange (a late reply's) are no negotiation.
TEST(TcpLine, ATelnetServerOnARawPortIsRefused) {
  struct Case {
    const char *what;
    std::string greeting;
    bool telnet;
  };
  const Case cases[] = {
      {"IAC WILL ECHO, IAC DO SUPPRESS-GO-AHEAD", "\xFF\xFB\x01\xFF\xFD\x03", true},
      {"IAC DONT BINARY", std::string("\xFF\xFE\x00", 3), true},
      {"IAC SB COM-PORT-OPTION SIGNATURE IAC SE",
       "\xFF\xFA\x2C\x64"
       "zaft\xFF\xF0",
       true},
      {"0xFF 0xFF and 0xFF 0xCE of a late reply", "\xFF\xFF\xFF\xCE", false},
  };
  for (const Case &c : cases) {
    Listener listener;
    int server = -1;
    std::thread accepting([&] {
      server = accept(listener.fd, nullptr, nullptr);
      send_text(server, c.greeting);
    });
    const Line line = open_any_line(listener.name(), line_9600_8n1, 1000);
    accepting.join();
    EXPECT_EQ(line_is_open(line), !c.telnet) << c.what;
    if (c.telnet) {
      EXPECT_EQ(line.failure.kind, LineFailureKind::telnet_on_raw_port) << c.what;
      char nothing[4];
      EXPECT_EQ(recv(server, nothing, sizeof nothing, MSG_DONTWAIT), 0)
          << c.what << ": closed, nothing sent";
    }
    close(server);
  }
}

TEST(TcpLine, NobodyListeningIsARefusalNamingTheAddress) {
  uint16_t port = 0;
  {
    Listener gone;
    port = gone.port;
  }
  const Line line =
      open_any_line("socket://127.0.0.1:" + std::to_string(port), line_9600_8n1, 1000);
  EXPECT_EQ(line.failure.kind, LineFailureKind::connection_refused);
  EXPECT_EQ(line.failure.peer, "127.0.0.1:" + std::to_string(port));
}

} // namespace
