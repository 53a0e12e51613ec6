// zaft1-cli started as a process, as a script starts it, against simulators on pseudo-terminals:
// programming three devices with one command beside programming one, the time from the
// process's start until the device receives its first byte, and the same device through a
// ser2net on loopback (RFC 2217) beside the pseudo-terminal itself.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "device/transfer.h"
#include "device/zaft1_line.h"
#include "line/device_server.h"
#include "line/tcp_socket_system.h"
#include "tests/line/net_setup_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 5;
constexpr int start_rounds = 20;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Starts the program with its output into the files (or /dev/null); gives its process id.
pid_t spawn(const std::vector<std::string> &args, const char *out = "/dev/null",
            const char *err = "/dev/null") {
  std::vector<char *> argv;
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int finish(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

off_t file_size(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median wall time of rounds runs of the whole process, and the highest exit code.
std::pair<double, int> timed(const std::vector<std::string> &args) {
  std::vector<double> walls;
  int code = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    code = std::max(code, finish(spawn(args)));
    walls.push_back(ms_since(t0));
  }
  return std::pair{median(walls), code};
}

struct Sim {
  std::string port, log;
  pid_t pid;
};

// A simulator on its own terminal; every one tells the set-up it holds in DIR/stateN and takes
// its faults from DIR/controlN.
Sim start_sim(const std::string &dir, int n) {
  const std::string port = dir + "/port" + std::to_string(n);
  const std::string log = dir + "/received" + std::to_string(n);
  const pid_t pid =
      spawn({ZAFT_SIM_PROGRAM, "--link", port, "--log", log, "--fault", "none", "--control",
             dir + "/control" + std::to_string(n), "--state", dir + "/state" + std::to_string(n)},
            "/dev/null");
  struct stat st {};
  for (int i = 0; i < 500 && lstat(port.c_str(), &st) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Sim{port, log, pid};
}

// A loopback port that nobody listens on just now.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0;
  close(fd);
  return bound ? ntohs(a.sin_port) : -1;
}

struct Ser2net {
  std::string port; // rfc2217://127.0.0.1:N
  pid_t pid;
};

// Stops the process: TERM, and KILL when it is still there after a second (ser2net ignores TERM
// while one of its ports failed to start).
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// ser2net in front of the device, its line at 19200 baud until the program sets it; ready once a
// link opens through it. A port that another program took between its pick and ser2net's bind
// is given up for another, a few times; pid is -1 when none worked.
Ser2net start_ser2net(const std::string &dir, const std::string &device, const std::string &name,
                      bool raw = false) {
  const std::string config = dir + "/" + name + ".yaml";
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_port();
    // A raw port cannot set the line: ser2net opens it at 9600 baud.
    std::ofstream(config) << "connection: &bench\n"
                             "    accepter: "
                          << (raw ? "tcp" : "telnet(rfc2217),tcp") << ",127.0.0.1," << port
                          << "\n"
                             "    connector: serialdev," +
                                 device + (raw ? ",9600n81,local\n" : ",19200n81,local\n");
    const Ser2net s{
        (raw ? "socket://127.0.0.1:" : "rfc2217://127.0.0.1:") + std::to_string(port),
        spawn({"/usr/sbin/ser2net", "-n", "-u", "-c", config, "-P", dir + "/" + name + ".pid"})};
    for (int i = 0; i < 150; ++i) {
      Line line = open_any_line(s.port, zaft1_line, 1000);
      if (line_is_open(line)) {
        line_close(line);
        return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop(s.pid);
  }
  return Ser2net{"", -1};
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// The frame a pattern file sends, in hex, as show --json says it.
std::string frame_of(const std::string &dir, const std::string &file) {
  const std::string out = dir + "/shown.json";
  finish(spawn({ZAFT_CLI_PROGRAM, "show", file, "--json"}, out.c_str()));
  const std::string json = file_text(out);
  const std::string key = "\"frame\": \"";
  const size_t at = json.find(key);
  return at == std::string::npos
             ? std::string()
             : json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
}

// Runs the command on a line that flips bits (the simulator's flip=P, seeded) and judges its
// answer by the set-up the simulator holds: a run may fail, but what it reports must be so.
struct NoisyTally {
  int runs = 0, answered = 0, wrong = 0;
  double ms = 0;
};

void noisy_run(const std::string &dir, const Sim &sim, int n, const std::string &command,
               const std::string &file, const std::string &faults, NoisyTally &t) {
  const std::string control = dir + "/control" + std::to_string(n);
  const std::string state = dir + "/state" + std::to_string(n);
  const std::string saved = dir + "/saved.bmu";
  const std::string want = frame_of(dir, file);
  unlink(saved.c_str());
  std::ofstream(control) << faults;
  std::vector<std::string> args = {ZAFT_CLI_PROGRAM, command};
  if (command == "read") {
    args.insert(args.end(), {"-o", saved});
  } else {
    args.push_back(file);
  }
  args.insert(args.end(), {"--port", sim.port, "--retries", "4"});
  const auto t0 = Clock::now();
  const int code = finish(spawn(args));
  t.ms += ms_since(t0);
  std::ofstream(control) << "none";
  const std::string held = file_text(state);
  ++t.runs;
  t.answered += code == 0 || (command == "verify" && code == 1) ? 1 : 0;
  bool true_answer = true;
  if (command == "program" && code == 0) {
    true_answer = held == want;
  } else if (command == "read") {
    struct stat st {};
    true_answer = code == 0 ? frame_of(dir, saved) == held : stat(saved.c_str(), &st) != 0;
  } else if (command == "verify" && (code == 0 || code == 1)) {
    true_answer = (code == 0) == (held == want);
  }
  t.wrong += true_answer ? 0 : 1;
  if (held != want) {
    // The next run begins with the file's set-up in the device.
    finish(spawn({ZAFT_CLI_PROGRAM, "program", file, "--port", sim.port}));
  }
}

} // namespace

// A relay (tests/net/relay.py) that holds each direction of the target back by delay_ms, as a
// tunnel to a far server: the connect travels the path too, behind the last run's close, so
// that one run after another does not meet the server still held by the one before; port is
// "HOST:PORT" without a scheme, "" when it did not start.
struct Relay {
  std::string port;
  pid_t pid;
};

Relay start_relay(const std::string &dir, const std::string &target, int delay_ms) {
  const std::string told = dir + "/relay-port";
  unlink(told.c_str());
  const pid_t pid = spawn({ZAFT_SOURCE_DIR "/tests/net/relay.py", "--tunnel", "--to", target,
                           "--delay-ms", std::to_string(delay_ms), "--", "/bin/sh", "-c",
                           "echo \"$ZAFT_NET_RELAY\" > " + told + " && exec sleep 100000"});
  for (int i = 0; i < 500 && file_text(told).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Relay{file_text(told), pid};
}

// Each command through a slow path against its floor: the same command on the pseudo-terminal
// and the round trips it cannot avoid (R = twice the delay each way; RFC 2217: four, the
// connection's set-up and its settings; socket://: two, the device's answers).
bool slow_paths(const std::string &dir, const std::vector<Sim> &sims, const std::string &small,
                const std::string &full) {
  bool failed = false;
  std::printf("through a slow path (a relay in front of ser2net; median of %d):\n", rounds);
  struct Command {
    const char *what;
    std::vector<std::string> args; // before --port
  };
  const Command commands[] = {
      {"program, two 23-bit patterns", {ZAFT_CLI_PROGRAM, "program", small}},
      {"program, two 254-bit patterns", {ZAFT_CLI_PROGRAM, "program", full}},
      {"read, two 254-bit patterns", {ZAFT_CLI_PROGRAM, "read"}},
  };
  const auto with_port = [](std::vector<std::string> args, const std::string &port) {
    args.insert(args.end(), {"--port", port});
    return args;
  };
  for (bool raw : {false, true}) {
    const Ser2net server = start_ser2net(dir, sims[2].port, raw ? "slow-raw" : "slow", raw);
    for (int delay_ms : {50, 300}) {
      const Relay relay =
          server.pid < 0
              ? Relay{"", -1}
              : start_relay(dir, server.port.substr(server.port.find("//") + 2), delay_ms);
      if (relay.port.empty()) {
        std::printf("  MISSED: no relay in front of ser2net\n");
        failed = true;
        continue;
      }
      const std::string port = (raw ? "socket://" : "rfc2217://") + relay.port;
      const double round_trip = 2.0 * delay_ms;
      const int trips = raw ? 2 : 4;
      for (const Command &c : commands) {
        // What the read reads is what the program before it left: the long patterns.
        const auto [direct, direct_code] = timed(with_port(c.args, sims[1].port));
        const double floor = direct + trips * round_trip;
        // A raw connection learns a round trip beyond the reply's window from a reply that came
        // too late, and repeats that exchange: one exchange more than the floor, by design;
        // --net-latency states the round trip and saves it, and is what the goal is for there.
        for (bool stated : {false, true}) {
          const bool learns = raw && !stated && round_trip >= reply_window_ms;
          if (stated && !raw) {
            continue;
          }
          std::vector<std::string> args = with_port(c.args, port);
          if (stated) {
            args.insert(args.end(), {"--net-latency", std::to_string(2 * delay_ms)});
          }
          const auto [slow, slow_code] = timed(args);
          std::printf("  %-30s %-10s %3d ms each way%s: %7.1f ms (floor %7.1f = pty %6.1f + %d "
                      "R), %.3f x (%s; exit %d)\n",
                      c.what, raw ? "socket://" : "rfc2217://", delay_ms, stated ? ", stated" : "",
                      slow, floor, direct, trips, slow / floor,
                      learns ? "learns the round trip: an exchange more" : "goal: at most 1.10",
                      slow_code);
          if (direct_code != 0 || slow_code != 0 || (!learns && slow / floor > 1.10)) {
            std::printf("  MISSED: %s through %s%s\n", c.what, port.c_str(),
                        stated ? " with --net-latency" : "");
            failed = true;
          }
        }
      }
      stop(relay.pid);
    }
    if (server.pid >= 0) {
      stop(server.pid);
    }
    for (const char *name : {"slow", "slow-raw"}) {
      unlink((dir + "/" + name + ".yaml").c_str());
      unlink((dir + "/" + name + ".pid").c_str());
    }
  }
  unlink((dir + "/relay-port").c_str());
  return failed;
}

int main() {
  char dir_template[] = "/tmp/zaft1-bench-cli-XXXXXX";
  const char *made = mkdtemp(dir_template);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = made;
  std::vector<Sim> sims;
  for (int n = 1; n <= 3; ++n) {
    sims.push_back(start_sim(dir, n));
  }

  // Two patterns of 254 bits, the longest that a pattern file's value loads whole: an upload of
  // 551 bytes.
  const std::string file = dir + "/full.bmu";
  std::string alternating;
  for (int i = 0; i < 254; ++i) {
    alternating += i % 2 == 0 ? '1' : '0';
  }
  std::ofstream(file, std::ios::binary)
      << "[Startbedingung]\r\nKanal1=0\r\nKanal2=0\r\nDauer=1000\r\n[Verzoegerung]\r\nKanal1=0\r\n"
         "Kanal2=0\r\n[Dauer]\r\nKanal1_0=250\r\nKanal1_1=250\r\nKanal2_0=250\r\nKanal2_1=250\r\n"
         "[Durchlaeufe]\r\nAnzahl=0\r\n[Bitmuster]\r\nKanal1="
      << std::string(254, '1') << "\r\nKanal2=" << alternating << "\r\n";

  auto program = [&](int devices) {
    std::vector<std::string> args = {ZAFT_CLI_PROGRAM, "program", file};
    for (int i = 0; i < devices; ++i) {
      args.insert(args.end(), {"--port", sims[static_cast<size_t>(i)].port});
    }
    return timed(args);
  };
  const auto [one, one_code] = program(1);
  const auto [three, three_code] = program(3);
  std::printf("program, two 254-bit patterns, whole process (median of %d):\n", rounds);
  std::printf("  one device:                 %7.1f ms wall (exit %d)\n", one, one_code);
  std::printf("  three devices side by side: %7.1f ms wall (exit %d)\n", three, three_code);
  std::printf("  ratio:                      %7.3f (goal: at most 1.1)\n", three / one);
  bool failed = one_code != 0 || three_code != 0 || three / one > 1.1;

  // From the process's start to the first byte in the simulator's log, for a read-out (one
  // byte out, sent right after the port opens) and an upload (the file loaded first).
  auto first_byte = [&](const std::vector<std::string> &args) {
    std::vector<double> times;
    for (int r = 0; r < start_rounds; ++r) {
      const off_t before = file_size(sims[0].log);
      const auto t0 = Clock::now();
      const pid_t pid = spawn(args);
      double t = -1;
      while (ms_since(t0) < 5000) {
        if (file_size(sims[0].log) > before) {
          t = ms_since(t0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      // A run in which no byte arrived, or that failed, gives no figure: it fails the benchmark.
      if (finish(pid) != 0 || t < 0) {
        std::printf("  MISSED: %s %s: no byte within 5 s or a failed run\n", args[1].c_str(),
                    args.back().c_str());
        failed = true;
        continue;
      }
      times.push_back(t);
    }
    if (times.empty()) {
      return std::pair{-1.0, -1.0};
    }
    return std::pair{median(times), *std::min_element(times.begin(), times.end())};
  };
  const auto [read_median, read_min] =
      first_byte({ZAFT_CLI_PROGRAM, "read", "--port", sims[0].port});
  const auto [program_median, program_min] =
      first_byte({ZAFT_CLI_PROGRAM, "program", file, "--port", sims[0].port});
  std::printf("start-up to the first byte received (median and least of %d):\n", start_rounds);
  std::printf("  read:                       %7.2f ms, least %.2f ms\n", read_median, read_min);
  std::printf("  program:                    %7.2f ms, least %.2f ms\n", program_median,
              program_min);

  // Waiting on answers: each command's whole process against the line time of every byte it
  // moves at 9600 baud.
  const std::string small = dir + "/initial.bmu";
  std::ofstream(small, std::ios::binary)
      << "[Startbedingung]\r\nKanal1=0\r\nKanal2=0\r\nDauer=1000\r\n[Verzoegerung]\r\nKanal1=0\r\n"
         "Kanal2=0\r\n[Dauer]\r\nKanal1_0=250\r\nKanal1_1=250\r\nKanal2_0=250\r\nKanal2_1=250\r\n"
         "[Durchlaeufe]\r\nAnzahl=0\r\n[Bitmuster]\r\nKanal1=10101001101101100101010\r\n"
         "Kanal2=10101001101101100101010\r\n";
  struct Case {
    const char *what;
    std::vector<std::string> args;
    int32_t bytes; // written and read, all exchanges of the command together
    double slack;  // the goal: the line time this many times, plus 50 ms
  };
  // An upload of two 23-bit patterns: 89 bytes out, CA 3 0 CB CE back; its read-back 1 out and
  // 93 back. Of two 254-bit patterns: 551 out, 5 back, 1 out and 556 back. A read takes two
  // read-outs that agree: its goal is their line time and 50 ms.
  const Case cases[] = {
      {"program, two 23-bit patterns, read back",
       {ZAFT_CLI_PROGRAM, "program", small},
       89 + 5 + 1 + 93,
       1.2},
      {"read, two 23-bit patterns", {ZAFT_CLI_PROGRAM, "read"}, 2 * (1 + 93), 1.0},
      {"program, two 254-bit patterns, read back",
       {ZAFT_CLI_PROGRAM, "program", file},
       551 + 6 + 1 + 556,
       1.2},
      {"read, two 254-bit patterns", {ZAFT_CLI_PROGRAM, "read"}, 2 * (1 + 556), 1.0},
  };
  std::printf("waiting on answers, whole process (median of %d):\n", rounds);
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", sims[0].port});
    const auto [wall, code] = timed(args);
    const double line_ms = c.bytes * 10.0 * 1000.0 / 9600.0;
    const double goal = c.slack * line_ms + 50;
    std::printf("  %-42s %7.1f ms (line time %6.1f ms, goal at most %6.1f ms; exit %d)\n", c.what,
                wall, line_ms, goal, code);
    if (code != 0 || wall > goal) {
      std::printf("  MISSED: %s\n", c.what);
      failed = true;
    }
  }

  // The program's own view: --trace counts from the options being read to the first write.
  const std::string err = dir + "/trace";
  finish(spawn({ZAFT_CLI_PROGRAM, "program", file, "--port", sims[0].port, "--trace"}, "/dev/null",
               err.c_str()));
  // Its first line names the attempt; the first byte's time follows.
  std::ifstream trace(err);
  std::string first_line;
  std::getline(trace, first_line);
  double traced = -1;
  if (!(trace >> traced)) {
    traced = -1;
  }
  std::printf("  program, first write in its --trace: %.1f ms after main began tracing\n", traced);
  if (traced < 0) {
    std::printf("  MISSED: no trace of the first write\n");
    failed = true;
  }

  // Through a device server: the connection's set-up (connect, negotiation, every setting
  // confirmed) on its own and with the quiet owed after the purge, which a read-out request, too
  // short to cover it, waits for; then whole runs against the pseudo-terminals themselves: the
  // upload with its read-back, and a read of a device that holds its initial set-up.
  sims.push_back(start_sim(dir, 4));
  const Ser2net server = start_ser2net(dir, sims[0].port, "ser2net");
  const Ser2net fresh_server = start_ser2net(dir, sims[3].port, "ser2net-fresh");
  if (server.pid < 0 || fresh_server.pid < 0) {
    std::printf("  MISSED: ser2net did not start serving the device\n");
    failed = true;
  }
  NetSetUpTimes set_up_times;
  if (server.pid >= 0) {
    set_up_times = measure_net_set_ups(server.port, start_rounds);
    failed = failed || !set_up_times.opened;
  }
  print_net_set_ups(set_up_times);
  const std::vector<double> &set_ups = set_up_times.idle;
  if (!set_ups.empty() && median(set_ups) > 5) {
    std::printf("  MISSED: the connection set-up within 5 ms\n");
    failed = true;
  }
  // A read waits for no quiet after the purge: what the server passes on from before it may cost
  // one more read-out, but never becomes the answer, which needs two that agree.
  struct Comparison {
    const char *what;
    std::vector<std::string> direct, networked;
    double goal;
  };
  const Comparison comparisons[] = {
      {"program, two 254-bit patterns, read back",
       {ZAFT_CLI_PROGRAM, "program", file, "--port", sims[0].port},
       {ZAFT_CLI_PROGRAM, "program", file, "--port", server.port},
       1.02},
      {"read of the initial set-up",
       {ZAFT_CLI_PROGRAM, "read", "--port", sims[3].port},
       {ZAFT_CLI_PROGRAM, "read", "--port", fresh_server.port},
       1.10},
  };
  for (const Comparison &c : comparisons) {
    const auto [direct, direct_code] = timed(c.direct);
    const auto [networked, networked_code] = timed(c.networked);
    std::printf("  %s:\n", c.what);
    std::printf("    pseudo-terminal directly: %7.1f ms wall (exit %d)\n", direct, direct_code);
    std::printf("    rfc2217://:               %7.1f ms wall (exit %d)\n", networked,
                networked_code);
    std::printf("    ratio:                    %7.3f (goal: at most %.2f)\n", networked / direct,
                c.goal);
    if (direct_code != 0 || networked_code != 0 || networked / direct > c.goal) {
      std::printf("    MISSED: %s through the device server\n", c.what);
      failed = true;
    }
  }
  // What the acknowledgement at once after each receive (TCP_QUICKACK) is worth, in the program
  // itself: the connection's set-up, and the set-up with a read-out of the 254-bit set-up that
  // the comparison above left in the device (556 bytes, which ser2net sends in blocks), each as
  // always and with the acknowledgement left to the system (its delayed acknowledgement).
  if (server.pid >= 0) {
    std::printf("the acknowledgement at once after each receive (median of %d):\n", start_rounds);
    double with[2] = {0, 0};
    double without[2] = {0, 0};
    for (const bool quick : {true, false}) {
      tcp_set_quick_acknowledgement(quick);
      const NetSetUpTimes t = measure_net_set_ups(server.port, start_rounds);
      std::vector<double> reads;
      for (int r = 0; r < start_rounds && t.opened; ++r) {
        MemoryForm memory{};
        init_memory_form(memory);
        WorkBuffers buffers{};
        Line line;
        const auto t0 = Clock::now();
        const TransferOutcome o =
            read_out_on(line, memory_form(memory), server.port, buffers,
                        ExchangeOptions{ReplyWait::until_answered, nullptr, &any_port_opener});
        reads.push_back(ms_since(t0));
        if (o.status != TransferStatus::accepted) {
          std::printf("  MISSED: a read-out through ser2net was not accepted\n");
          failed = true;
          break;
        }
      }
      (quick ? with : without)[0] = median(t.idle);
      (quick ? with : without)[1] = median(reads);
    }
    tcp_set_quick_acknowledgement(true);
    std::printf("  connection set-up:          %7.1f ms, without %7.1f ms, ratio %.3f\n", with[0],
                without[0], without[0] / with[0]);
    std::printf("  set-up and read-out:        %7.1f ms, without %7.1f ms, ratio %.3f\n", with[1],
                without[1], without[1] / with[1]);
  }
  for (const Ser2net &x : {server, fresh_server}) {
    if (x.pid >= 0) {
      stop(x.pid);
    }
  }

  // A noisy line: a few hundred runs, each answer checked against the simulator's own set-up
  // (wrong answers: none), and the time a run takes against the clean line's.
  std::printf("a line that flips bits, two 23-bit patterns, --retries 4:\n");
  const int noisy_rounds = 40;
  finish(spawn({ZAFT_CLI_PROGRAM, "program", small, "--port", sims[1].port}));
  for (const char *command : {"program", "read", "verify"}) {
    NoisyTally clean;
    noisy_run(dir, sims[1], 2, command, small, "none", clean);
    for (const char *rate : {"0.001", "0.01"}) {
      NoisyTally t;
      for (int r = 0; r < noisy_rounds; ++r) {
        noisy_run(dir, sims[1], 2, command, small,
                  std::string("flip=") + rate + " seed=" + std::to_string(r + 1), t);
      }
      std::printf("  %-7s flip=%-6s %3d runs, %3d answered, %d wrong; %6.1f ms a run (clean line "
                  "%6.1f ms)\n",
                  command, rate, t.runs, t.answered, t.wrong, t.ms / t.runs, clean.ms);
      if (t.wrong != 0) {
        std::printf("  MISSED: %s gave wrong answers on a noisy line\n", command);
        failed = true;
      }
    }
  }

  failed = slow_paths(dir, sims, small, file) || failed;

  for (const Sim &s : sims) {
    kill(s.pid, SIGTERM);
    finish(s.pid);
    unlink(s.log.c_str());
  }
  unlink(file.c_str());
  unlink(small.c_str());
  unlink(err.c_str());
  for (const char *name : {"ser2net", "ser2net-fresh"}) {
    unlink((dir + "/" + name + ".yaml").c_str());
    unlink((dir + "/" + name + ".pid").c_str());
  }
  rmdir(dir.c_str());
  return failed ? 1 : 0;
}
