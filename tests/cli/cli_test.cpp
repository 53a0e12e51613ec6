// zaft1-cli as a script uses it: the real program started as a process beside the simulator, and
// judged by its exit code, what it prints and the files it leaves, natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/form.h"
#include "core/text.h"
#include "files/pattern_file.h"
#include "tests/cli/harness.h"
#include "tests/cli/json.h"
#include "tests/files/temp_folder.h"
#include "tests/support/held_port.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif
// No device behind it on either system (natively it stands for /dev/ttyS198).
const std::string absent_port = "COM199";
#ifdef _WIN32
const std::string absent_shown = absent_port;
#else
const std::string absent_shown = absent_port + " (/dev/ttyS198)";
#endif

// UTF-8, as both systems' output must be.
const std::string geraet = "Ger\xC3\xA4t";
const std::string pruefsumme = "Pr\xC3\xBC"
                               "fsumme";
const std::string not_opened = "Schnittstelle l\xC3\xA4sst sich nicht \xC3\xB6"
                               "ffnen";

// A set-up with a value of its own in every field, in the 17 lines "Speichern" writes.
const std::string set_up_file = "[Startbedingung]\r\n"
                                "Kanal1=1\r\n"
                                "Kanal2=0\r\n"
                                "Dauer=1500\r\n"
                                "[Verzoegerung]\r\n"
                                "Kanal1=20\r\n"
                                "Kanal2=300\r\n"
                                "[Dauer]\r\n"
                                "Kanal1_0=100\r\n"
                                "Kanal1_1=200\r\n"
                                "Kanal2_0=300\r\n"
                                "Kanal2_1=65535\r\n"
                                "[Durchlaeufe]\r\n"
                                "Anzahl=7\r\n"
                                "[Bitmuster]\r\n"
                                "Kanal1=1100101\r\n"
                                "Kanal2=0111\r\n";
// Its upload: start mark, the record (little-endian: start conditions 1 and 0, duration 1500,
// delays 20 and 300, durations of '0' 100 and 300, of '1' 200 and 65535, 7 runs, pattern lengths
// 7 and 4), then the patterns a byte a bit.
const std::string set_up_frame = "C8"
                                 "0100"
                                 "DC050000"
                                 "14000000"
                                 "2C010000"
                                 "64000000"
                                 "2C010000"
                                 "C8000000"
                                 "FFFF0000"
                                 "07000000"
                                 "07000000"
                                 "04000000"
                                 "01010000010001"
                                 "00010101";
// The mean of the record's bytes (1164 / 42); each pattern's mean is 0.
const int set_up_checksum = 27;
// The device's answers to that upload and to a read-out request while it holds the set-up.
const std::string confirmation = "CA3237CBCE";
const std::string read_out_reply = set_up_frame + "CA3237CB";

// The twelve fields in the window's order: their names in JSON and their labels in the output.
const std::vector<std::string> field_names = {
    "start_condition_ch1", "start_condition_ch2", "start_condition_duration",
    "delay_ch1",           "delay_ch2",           "zero_duration_ch1",
    "one_duration_ch1",    "zero_duration_ch2",   "one_duration_ch2",
    "run_count",           "pattern_ch1",         "pattern_ch2"};
const std::vector<std::string> field_labels = {
    "Startbedingung Kanal 1",     "Startbedingung Kanal 2",
    "Startbedingung Dauer",       "Verz\xC3\xB6gerung Kanal 1",
    "Verz\xC3\xB6gerung Kanal 2", "Dauer '0' Kanal 1",
    "Dauer '1' Kanal 1",          "Dauer '0' Kanal 2",
    "Dauer '1' Kanal 2",          "Durchl\xC3\xA4ufe (0=endlos)",
    "Bitmuster Kanal 1",          "Bitmuster Kanal 2"};

// The keys of every run's JSON, of each device in it and of each attempt of a device.
const std::vector<std::string> run_keys = {"command",  "exit_code", "status", "message", "file",
                                           "findings", "upload",    "ports",  "devices"};
const std::vector<std::string> device_keys = {
    "port",     "status",          "exit_code", "message",     "attempts",
    "checksum", "device_checksum", "fields",    "differences", "file"};
const std::vector<std::string> attempt_keys = {"exchange", "status", "checksum", "device_checksum"};

// The text with each change made in turn, the first occurrence of each.
std::string replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>> &changes) {
  for (const auto &[from, to] : changes) {
    const size_t at = text.find(from);
    if (at != std::string::npos) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}
std::string replaced(const std::string &text, const std::string &from, const std::string &to) {
  return replaced(text, {{from, to}});
}

std::string hex(const std::string &bytes, const char *separator = "") {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) {
      out += separator;
    }
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The lines of standard error that are not the trace's: the run's messages.
std::vector<std::string> message_lines(const std::string &err) {
  std::vector<std::string> messages;
  for (const std::string &line : lines_of(err)) {
    if (line.rfind("#", 0) != 0 && line.rfind(" ", 0) != 0) {
      messages.push_back(line);
    }
  }
  return messages;
}

// The trace's line before each attempt: "# PORT: EXCHANGE, Versuch N".
std::vector<std::string> attempt_heads(const std::string &err) {
  std::vector<std::string> heads;
  for (const std::string &line : lines_of(err)) {
    if (line.rfind("# ", 0) == 0) {
      heads.push_back(line);
    }
  }
  return heads;
}

// The exchanges that the attempts' heads name, in order, without their numbers.
std::vector<std::string> attempted_exchanges(const std::string &port, const std::string &err) {
  static const std::regex head("# (.+): ([a-z-]+), Versuch [1-9][0-9]*");
  std::vector<std::string> names;
  for (const std::string &line : attempt_heads(err)) {
    std::smatch m;
    names.push_back(std::regex_match(line, m, head) && m[1] == port ? m[2].str()
                                                                    : "(malformed) " + line);
  }
  return names;
}

// What the device receives for each exchange: the upload's frame or the read-out request.
std::string requests_of(const std::vector<std::string> &exchanges, const std::string &frame) {
  std::string sent;
  for (const std::string &e : exchanges) {
    sent += e == "program" ? frame : "CD";
  }
  return sent;
}

bool ascii_only(const std::string &text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every line of the output ends as the system's text files end their lines.
bool lines_end_in_eol(const std::string &text) {
  if (text.empty()) {
    return true;
  }
  if (text.size() < eol.size() || text.compare(text.size() - eol.size(), eol.size(), eol) != 0) {
    return false;
  }
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if ((eol == "\r\n") != (at > 0 && text[at - 1] == '\r')) {
      return false;
    }
  }
  return true;
}

std::string shown(const ProcessResult &r) {
  return "exit " + std::to_string(r.exit_code) + "\n--- stdout:\n" + r.out + "--- stderr:\n" +
         r.err;
}

std::string joined(const std::vector<std::string> &args) {
  std::string text;
  for (const std::string &a : args) {
    text += (text.empty() ? "" : " ") + a;
  }
  return text;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool one_of(const Json &value, Json::Kind a, Json::Kind b) {
  return value.kind == a || value.kind == b;
}

// A field's value as the output's text gives it: numbers as digits, patterns as they are.
std::string value_text(const Json &value) {
  return value.kind == Json::Kind::number ? std::to_string(static_cast<int64_t>(value.number))
                                          : value.text;
}

// The shape that every run's JSON has, whatever the command and however it ended, so that a
// script can read any run the same way.
void expect_run_shape(const Json &j, int exit_code, const std::string &context) {
  using K = Json::Kind;
  ASSERT_EQ(j.kind, K::object) << context;
  EXPECT_EQ(sorted(j.names()), sorted(run_keys)) << context;
  EXPECT_TRUE(one_of(j["command"], K::string, K::null)) << context;
  EXPECT_EQ(j["exit_code"].kind, K::number) << context;
  EXPECT_EQ(j["exit_code"].number, exit_code) << context;
  EXPECT_EQ(j["status"].kind, K::string) << context;
  EXPECT_NE(j["status"].text, "") << context;
  EXPECT_EQ(j["message"].kind, K::string) << context;
  EXPECT_NE(j["message"].text, "") << context;
  EXPECT_TRUE(one_of(j["file"], K::string, K::null)) << context;
  EXPECT_EQ(j["findings"].kind, K::array) << context;
  EXPECT_TRUE(one_of(j["upload"], K::object, K::null)) << context;
  EXPECT_TRUE(one_of(j["ports"], K::array, K::null)) << context;
  EXPECT_EQ(j["devices"].kind, K::array) << context;
  for (const Json &d : j["devices"].items) {
    EXPECT_EQ(sorted(d.names()), sorted(device_keys)) << context;
    EXPECT_EQ(d["port"].kind, K::string) << context;
    EXPECT_EQ(d["exit_code"].kind, K::number) << context;
    EXPECT_EQ(d["attempts"].kind, K::array) << context;
    EXPECT_TRUE(one_of(d["fields"], K::object, K::null)) << context;
    EXPECT_EQ(d["differences"].kind, K::array) << context;
    for (const Json &a : d["attempts"].items) {
      EXPECT_EQ(sorted(a.names()), sorted(attempt_keys)) << context;
    }
  }
}

// A device's attempts as "exchange status" each.
std::vector<std::string> attempts_of(const Json &device) {
  std::vector<std::string> attempts;
  for (const Json &a : device["attempts"].items) {
    attempts.push_back(a["exchange"].text + " " + a["status"].text);
  }
  return attempts;
}

// The bytes that "Speichern" writes for the set-up that the file holds.
std::string saved_by_the_window(const std::string &file, const std::string &saved) {
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  load_pattern_file_from(form, file);
  return write_pattern_file(form, saved) ? read_bytes(saved) : "(not written)";
}

struct JsonRun {
  ProcessResult result;
  Json json;
};

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    set_faults(sim, "none");
    line_faults_before = line_faults(sim).size();
  }
  void TearDown() override {
    set_faults(sim, "none");
    EXPECT_EQ(line_faults(sim).substr(line_faults_before), "")
        << "the line was not set up as the device needs it";
  }

  ProcessResult cli(const std::vector<std::string> &args) {
    return run_process(cli_program(), args, folder.path.string());
  }
  // The run with --json added: standard output must be one JSON object of the run's shape, in
  // ASCII and ending as the system's lines end; standard error must be empty unless traced.
  JsonRun json_run(std::vector<std::string> args, int code) {
    args.push_back("--json");
    JsonRun run{cli(args), Json{}};
    const std::string context = joined(args) + "\n" + shown(run.result);
    EXPECT_EQ(run.result.exit_code, code) << context;
    EXPECT_TRUE(ascii_only(run.result.out)) << context;
    EXPECT_TRUE(lines_end_in_eol(run.result.out)) << context;
    if (std::find(args.begin(), args.end(), "--trace") == args.end()) {
      EXPECT_EQ(run.result.err, "") << context;
    }
    const std::optional<Json> j = parse_json(run.result.out);
    EXPECT_TRUE(j.has_value()) << "not one JSON value: " << context;
    if (j.has_value()) {
      expect_run_shape(*j, run.result.exit_code, context);
      run.json = *j;
    }
    return run;
  }
  std::string path(const std::string &name) const { return folder.file(name); }
  void put(const std::string &name, const std::string &content) {
    ASSERT_TRUE(write_bytes(path(name), content)) << name;
  }
  // Programs the set-up file into the simulator, so that the device holds a known set-up.
  void program_set_up() {
    put("set-up.bmu", set_up_file);
    const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port});
    ASSERT_EQ(r.exit_code, 0) << shown(r);
  }
  // What the simulator received since the mark, in hex.
  static size_t mark(const Simulator &s) { return received(s).size(); }
  // Waits, a second at most, until the simulator has received something since the mark: its
  // exchange has begun under the faults it had then.
  static void wait_until_asked(const Simulator &s, size_t mark) {
    for (int i = 0; i < 200 && received(s).size() == mark; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  static std::string received_since(const Simulator &s, size_t mark) {
    return hex(received(s).substr(mark));
  }

  TempFolder folder;
  Simulator sim = simulator();
  size_t line_faults_before = 0;
};

using Exchange = CliTest;

TEST_F(Exchange, ProgramSendsTheFrameOfTheFileAndReadsItBack) {
  put("set-up.bmu", set_up_file);
  const std::string loaded = sim.port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                             pruefsumme + " " + std::to_string(set_up_checksum) + ").";
  const size_t before = mark(sim);
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.out, loaded +
                       " Zur\xC3\xBC"
                       "ckgelesen: gleich." +
                       eol);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received_since(sim, before), set_up_frame + "CD") << "the upload, then a read-out";

  const size_t unverified = mark(sim);
  const ProcessResult n = cli({"program", "set-up.bmu", "--port", sim.port, "--no-verify"});
  EXPECT_EQ(n.exit_code, 0) << shown(n);
  EXPECT_EQ(n.out, loaded + eol);
  EXPECT_EQ(received_since(sim, unverified), set_up_frame);
}

// The read-back is compared with what was sent, not with the file's texts: a number written in
// hex or with blanks around it goes out as its value, and the device holds just that.
TEST_F(Exchange, ReadBackEqualsWhatWasSentThoughTheFileWritesItOtherwise) {
  put("other-spelling.bmu",
      replaced(set_up_file, {{"Dauer=1500", "Dauer=$5DC"}, {"Kanal1_0=100", "Kanal1_0= +100 "}}));
  const JsonRun j = json_run({"program", "other-spelling.bmu", "--port", sim.port}, 0);
  EXPECT_EQ(j.json["status"].text, "confirmed") << shown(j.result);
  EXPECT_EQ(j.json["devices"].items[0]["differences"].items.size(), 0u);
  EXPECT_NE(j.json["message"].text.find("ckgelesen: gleich."), std::string::npos)
      << shown(j.result);
  EXPECT_EQ(json_run({"verify", "other-spelling.bmu", "--port", sim.port}, 0).json["status"].text,
            "equal");
}

TEST_F(Exchange, ReadWritesTheBytesThatSpeichernWrites) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const std::string window = saved_by_the_window(path("set-up.bmu"), path("window.bmu"));
  ASSERT_EQ(window, set_up_file);

  const ProcessResult to_file = cli({"read", "--port", sim.port, "-o", "copy.bmu"});
  EXPECT_EQ(to_file.exit_code, 0) << shown(to_file);
  EXPECT_EQ(read_bytes(path("copy.bmu")), window);
  EXPECT_NE(to_file.out.find("copy.bmu"), std::string::npos) << to_file.out;

  // Standard output gets the file's bytes unchanged, CR LF and all, and nothing else.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"read", "--port", sim.port},
        std::vector<std::string>{"read", "--port", sim.port, "-o", "-"}}) {
    const ProcessResult to_stdout = cli(args);
    EXPECT_EQ(to_stdout.exit_code, 0) << shown(to_stdout);
    EXPECT_EQ(to_stdout.out, window) << joined(args);
    EXPECT_EQ(to_stdout.err, "") << joined(args);
  }

  // As in the window, a name without the ending gets it; an existing file is replaced whole.
  put("old.bmu", "[Bitmuster]\r\nKanal1=1\r\n" + std::string(4000, ';') + "\r\n");
  EXPECT_EQ(cli({"read", "--port", sim.port, "-o", "old"}).exit_code, 0);
  EXPECT_EQ(read_bytes(path("old.bmu")), window);
  EXPECT_FALSE(file_exists(path("old")));

#ifndef _WIN32
  // A device or a pipe is written as named, in place: neither given ".bmu" nor replaced.
  const ProcessResult to_null = cli({"read", "--port", sim.port, "-o", "/dev/null"});
  EXPECT_EQ(to_null.exit_code, 0) << shown(to_null);
  EXPECT_FALSE(file_exists("/dev/null.bmu"));
  struct stat null_status {};
  ASSERT_EQ(stat("/dev/null", &null_status), 0);
  EXPECT_TRUE(S_ISCHR(null_status.st_mode)) << "still the device";
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::string through_pipe;
  std::thread reader([&] { through_pipe = read_bytes(path("pipe")); });
  const ProcessResult to_pipe = cli({"read", "--port", sim.port, "-o", "pipe"});
  reader.join();
  EXPECT_EQ(to_pipe.exit_code, 0) << shown(to_pipe);
  EXPECT_EQ(through_pipe, window);
  EXPECT_FALSE(file_exists(path("pipe.bmu")));
#endif
}

TEST_F(Exchange, VerifyNamesTheOneFieldThatDiffers) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const ProcessResult same = cli({"verify", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(same.exit_code, 0) << shown(same);
  EXPECT_NE(same.out.find(sim.port + ": " + geraet + " stimmt mit"), std::string::npos) << same.out;

  const struct {
    std::string from, to, line;
  } changes[] = {
      {"Kanal1=1\r\n", "Kanal1=0\r\n", "Startbedingung Kanal 1: Datei 0, " + geraet + " 1"},
      {"Dauer=1500", "Dauer=1600", "Startbedingung Dauer: Datei 1600, " + geraet + " 1500"},
      {"Kanal2=300", "Kanal2=301", "Verz\xC3\xB6gerung Kanal 2: Datei 301, " + geraet + " 300"},
      {"Kanal2_1=65535", "Kanal2_1=1", "Dauer '1' Kanal 2: Datei 1, " + geraet + " 65535"},
      {"Anzahl=7", "Anzahl=0", "Durchl\xC3\xA4ufe (0=endlos): Datei 0, " + geraet + " 7"},
      {"Kanal2=0111", "Kanal2=0110", "Bitmuster Kanal 2: Datei 0110, " + geraet + " 0111"},
      {"Kanal1=1100101", "Kanal1=", "Bitmuster Kanal 1: Datei (leer), " + geraet + " 1100101"},
  };
  for (const auto &c : changes) {
    put("changed.bmu", replaced(set_up_file, c.from, c.to));
    const size_t before = mark(sim);
    const ProcessResult r = cli({"verify", "changed.bmu", "--port", sim.port});
    EXPECT_EQ(r.exit_code, 1) << c.to << "\n" << shown(r);
    // The difference is verify's result: standard output, the summary first.
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << c.to << "\n" << shown(r);
    EXPECT_EQ(lines[0].rfind(sim.port + ": 1 Feld", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("changed.bmu"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "  " + c.line);
    EXPECT_EQ(r.err, "") << c.to;
    // Read-out requests and nothing else: verify never programs. Two read-outs that agree.
    EXPECT_EQ(received_since(sim, before), "CDCD") << c.to;
  }
}

// A device that confirms an upload but keeps the set-up it held: the read-back names every
// field that it did not take.
TEST_F(Exchange, ProgramNamesEachFieldTheDeviceDidNotKeep) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  // A file with every field other than the device holds, and one with a single field other.
  const std::string all = "[Startbedingung]\r\nKanal1=0\r\nKanal2=1\r\nDauer=1\r\n"
                          "[Verzoegerung]\r\nKanal1=2\r\nKanal2=3\r\n"
                          "[Dauer]\r\nKanal1_0=4\r\nKanal1_1=5\r\nKanal2_0=6\r\nKanal2_1=7\r\n"
                          "[Durchlaeufe]\r\nAnzahl=8\r\n[Bitmuster]\r\nKanal1=1\r\nKanal2=\r\n";
  const std::vector<std::string> held = {"1",   "0",   "1500",  "20", "300",     "100",
                                         "200", "300", "65535", "7",  "1100101", "0111"};
  const std::vector<std::string> all_sent = {"0", "1", "1", "2", "3", "4",
                                             "5", "6", "7", "8", "1", ""};
  std::vector<std::pair<size_t, std::string>> every_field;
  for (size_t f = 0; f < all_sent.size(); ++f) {
    every_field.emplace_back(f, all_sent[f]);
  }
  const struct {
    std::string name, content;
    std::vector<std::pair<size_t, std::string>> differing; // a field's index, the value sent
  } cases[] = {
      {"all.bmu", all, every_field},
      {"one.bmu", replaced(set_up_file, "Anzahl=7", "Anzahl=8"), {{9, "8"}}},
  };
  set_faults(sim, "forget");
  for (const auto &c : cases) {
    put(c.name, c.content);
    const std::string frame = json_run({"show", c.name}, 0).json["upload"]["frame"].text;
    const size_t before = mark(sim);
    const JsonRun j = json_run({"program", c.name, "--port", sim.port}, 1);
    // Two read-outs agree that the device holds another set-up: on a real line most often a
    // corrupted frame the device's weak checksum let through, so the upload is repeated, twice
    // by default, before the difference is the answer.
    std::string uploads;
    std::vector<std::string> attempts;
    for (int i = 0; i < 3; ++i) {
      uploads += frame + "CDCD";
      attempts.insert(attempts.end(),
                      {"program confirmed", "read-back accepted", "read-back accepted"});
    }
    EXPECT_EQ(received_since(sim, before), uploads) << c.name;
    EXPECT_EQ(j.json["status"].text, "different") << c.name;
    ASSERT_EQ(j.json["devices"].items.size(), 1u) << c.name;
    const Json &device = j.json["devices"].items[0];
    EXPECT_EQ(device["status"].text, "different");
    EXPECT_EQ(device["exit_code"].number, 1);
    EXPECT_EQ(attempts_of(device), attempts);
    const std::vector<Json> &differences = device["differences"].items;
    ASSERT_EQ(differences.size(), c.differing.size()) << c.name << "\n" << j.result.out;
    for (size_t i = 0; i < differences.size(); ++i) {
      const auto &[f, sent] = c.differing[i];
      EXPECT_EQ(differences[i]["field"].text, field_names[f]) << c.name;
      EXPECT_EQ(differences[i]["expected"].text, sent) << field_names[f];
      EXPECT_EQ(differences[i]["found"].text, held[f]) << field_names[f];
    }

    // In text a failure: standard error names the port and then each field.
    const ProcessResult r = cli({"program", c.name, "--port", sim.port});
    EXPECT_EQ(r.exit_code, 1) << shown(r);
    EXPECT_EQ(r.out, "") << c.name;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 1 + c.differing.size()) << shown(r);
    EXPECT_EQ(lines[0].rfind(sim.port + ": ", 0), 0u) << lines[0];
    for (size_t i = 0; i < c.differing.size(); ++i) {
      const auto &[f, sent] = c.differing[i];
      EXPECT_EQ(lines[1 + i], "  " + field_labels[f] + ": Datei " +
                                  (sent.empty() ? "(leer)" : sent) + ", " + geraet + " " + held[f]);
    }

    // Without the read-back the confirmation is all there is.
    const JsonRun unverified = json_run({"program", c.name, "--port", sim.port, "--no-verify"}, 0);
    EXPECT_EQ(unverified.json["status"].text, "confirmed") << c.name;
    ASSERT_EQ(unverified.json["devices"].items.size(), 1u);
    EXPECT_EQ(attempts_of(unverified.json["devices"].items[0]),
              std::vector<std::string>{"program confirmed"});
  }
}

TEST_F(Exchange, JsonOfEachCommand) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  auto expect_set_up = [&](const Json &fields, const std::string &context) {
    EXPECT_EQ(fields.names(), field_names) << context;
    for (size_t i = 0; i < field_names.size(); ++i) {
      const bool pattern = i >= 10;
      EXPECT_EQ(fields[field_names[i]].kind, pattern ? Json::Kind::string : Json::Kind::number)
          << context << " " << field_names[i];
    }
    EXPECT_EQ(fields["start_condition_ch1"].number, 1) << context;
    EXPECT_EQ(fields["start_condition_duration"].number, 1500) << context;
    EXPECT_EQ(fields["one_duration_ch2"].number, 65535) << context;
    EXPECT_EQ(fields["run_count"].number, 7) << context;
    EXPECT_EQ(fields["pattern_ch1"].text, "1100101") << context;
    EXPECT_EQ(fields["pattern_ch2"].text, "0111") << context;
  };
  auto only_device = [](const Json &run) {
    EXPECT_EQ(run["devices"].items.size(), 1u);
    return run["devices"].items.empty() ? Json{} : run["devices"].items[0];
  };

  const Json show = json_run({"show", "set-up.bmu"}, 0).json;
  EXPECT_EQ(show["command"].text, "show");
  EXPECT_EQ(show["status"].text, "shown");
  EXPECT_NE(show["file"].text.find("set-up.bmu"), std::string::npos);
  expect_set_up(show["upload"]["fields"], "show");
  EXPECT_EQ(show["upload"]["checksum"].number, set_up_checksum);
  EXPECT_EQ(show["upload"]["frame"].text, set_up_frame);
  EXPECT_TRUE(show["devices"].items.empty());

  const Json program = json_run({"program", "set-up.bmu", "--port", sim.port}, 0).json;
  EXPECT_EQ(program["status"].text, "confirmed");
  EXPECT_NE(program["file"].text.find("set-up.bmu"), std::string::npos);
  EXPECT_EQ(program["upload"]["frame"].text, set_up_frame);
  const Json programmed = only_device(program);
  EXPECT_EQ(programmed["port"].text, sim.port);
  EXPECT_EQ(programmed["status"].text, "confirmed");
  EXPECT_EQ(programmed["exit_code"].number, 0);
  EXPECT_EQ(programmed["checksum"].number, set_up_checksum);
  EXPECT_EQ(programmed["device_checksum"].number, set_up_checksum);
  EXPECT_EQ(attempts_of(programmed),
            (std::vector<std::string>{"program confirmed", "read-back accepted"}));
  expect_set_up(programmed["fields"], "program's read-back");
  EXPECT_TRUE(programmed["differences"].items.empty());
  EXPECT_NE(programmed["message"].text.find(geraet), std::string::npos);

  const JsonRun read_run = json_run({"read", "--port", sim.port}, 0);
  const Json read = only_device(read_run.json);
  EXPECT_EQ(read_run.json["status"].text, "accepted");
  EXPECT_EQ(read_run.json["file"].kind, Json::Kind::null);
  EXPECT_EQ(read["status"].text, "accepted");
  EXPECT_EQ(read["checksum"].number, set_up_checksum);
  EXPECT_EQ(read["device_checksum"].number, set_up_checksum);
  expect_set_up(read["fields"], "read");

  const Json read_to_file = json_run({"read", "--port", sim.port, "-o", "r.bmu"}, 0).json;
  EXPECT_NE(read_to_file["file"].text.find("r.bmu"), std::string::npos);
  EXPECT_EQ(read_bytes(path("r.bmu")), set_up_file);

  const Json equal = json_run({"verify", "set-up.bmu", "--port", sim.port}, 0).json;
  EXPECT_EQ(equal["status"].text, "equal");
  EXPECT_EQ(only_device(equal)["status"].text, "equal");
  EXPECT_TRUE(only_device(equal)["differences"].items.empty());

  put("changed.bmu", replaced(set_up_file, "Dauer=1500", "Dauer=1600"));
  const Json different = json_run({"verify", "changed.bmu", "--port", sim.port}, 1).json;
  EXPECT_EQ(different["status"].text, "different");
  const Json differing = only_device(different);
  const std::vector<Json> &differences = differing["differences"].items;
  ASSERT_EQ(differences.size(), 1u) << "one field changed";
  EXPECT_EQ(differences[0]["field"].text, "start_condition_duration");
  EXPECT_EQ(differences[0]["label"].text, "Startbedingung Dauer");
  EXPECT_EQ(differences[0]["expected"].text, "1600");
  EXPECT_EQ(differences[0]["found"].text, "1500");

  const Json ports = json_run({"ports"}, 0).json;
  EXPECT_EQ(ports["status"].text, "listed");
  EXPECT_EQ(ports["ports"].kind, Json::Kind::array);

  const Json found = json_run({"find", "--port", sim.port}, 0).json;
  EXPECT_EQ(found["status"].text, "found");
  EXPECT_EQ(attempts_of(only_device(found)), std::vector<std::string>{"find accepted"});
  expect_set_up(only_device(found)["fields"], "find");

  // A failed exchange is the same object, with the device's status and exit code.
  set_faults(sim, "wrong-checksum");
  const Json refused = only_device(json_run({"read", "--port", sim.port}, 2).json);
  EXPECT_EQ(refused["status"].text, "checksum_mismatch");
  EXPECT_EQ(refused["exit_code"].number, 2);
  EXPECT_EQ(refused["device_checksum"].number, set_up_checksum + 1);
  EXPECT_EQ(refused["fields"].kind, Json::Kind::null);
}

// The trace's lines: "   12.3 ms >> C8 00 ...", continued on lines of their own after 32 bytes,
// each attempt after a head of its own.
struct Traced {
  std::string written, read;
  std::vector<double> times;
  std::vector<std::string> malformed;
};

Traced parse_trace(const std::string &err) {
  static const std::regex head(R"(^ *([0-9]+\.[0-9]) ms (>>|<<) ((?:[0-9A-F]{2} )*[0-9A-F]{2})$)");
  static const std::regex more(R"(^ {17}((?:[0-9A-F]{2} )*[0-9A-F]{2})$)");
  Traced t;
  std::string *into = nullptr;
  for (const std::string &line : lines_of(err)) {
    std::smatch m;
    std::string bytes;
    if (line.rfind("# ", 0) == 0) {
      into = nullptr;
      continue;
    }
    if (std::regex_match(line, m, head)) {
      t.times.push_back(std::stod(m[1]));
      into = m[2] == ">>" ? &t.written : &t.read;
      bytes = m[3];
    } else if (into != nullptr && std::regex_match(line, m, more)) {
      bytes = m[1];
    } else {
      t.malformed.push_back(line);
      continue;
    }
    for (size_t at = 0; at < bytes.size(); at += 3) {
      *into += static_cast<char>(std::stoi(bytes.substr(at, 2), nullptr, 16));
    }
  }
  return t;
}

TEST_F(Exchange, TraceShowsEveryByteWrittenAndReadWithItsTime) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const size_t before = mark(sim);
  const ProcessResult program = cli({"program", "set-up.bmu", "--port", sim.port, "--trace"});
  EXPECT_EQ(program.exit_code, 0) << shown(program);
  EXPECT_EQ(lines_of(program.out).size(), 1u) << "the trace goes to standard error alone";
  EXPECT_TRUE(lines_end_in_eol(program.err));
  EXPECT_EQ(attempted_exchanges(sim.port, program.err),
            (std::vector<std::string>{"program", "read-back"}))
      << program.err;
  EXPECT_EQ(attempt_heads(program.err).front(), "# " + sim.port + ": program, Versuch 1");
  const Traced up = parse_trace(program.err);
  EXPECT_TRUE(up.malformed.empty()) << program.err;
  EXPECT_EQ(hex(up.written), received_since(sim, before));
  EXPECT_EQ(hex(up.written), set_up_frame + "CD");
  EXPECT_EQ(hex(up.read), confirmation + read_out_reply);
  EXPECT_TRUE(std::is_sorted(up.times.begin(), up.times.end())) << program.err;

  const ProcessResult read = cli({"read", "--port", sim.port, "--trace"});
  EXPECT_EQ(read.exit_code, 0) << shown(read);
  EXPECT_EQ(read.out, set_up_file);
  // Two read-outs, which agree.
  EXPECT_EQ(attempt_heads(read.err),
            (std::vector<std::string>{"# " + sim.port + ": read, Versuch 1",
                                      "# " + sim.port + ": read, Versuch 2"}));
  const Traced down = parse_trace(read.err);
  EXPECT_TRUE(down.malformed.empty()) << read.err;
  EXPECT_EQ(hex(down.written), "CDCD");
  // Each reply: the frame as uploaded, then the checksum text.
  EXPECT_EQ(hex(down.read), read_out_reply + read_out_reply);
  EXPECT_TRUE(std::is_sorted(down.times.begin(), down.times.end())) << read.err;
}

// Each exchange counts its own attempts in the trace: the read-back after an upload begins at 1.
TEST_F(Exchange, EachExchangeCountsItsOwnAttempts) {
  put("set-up.bmu", set_up_file);
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port, "--trace"});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(attempt_heads(r.err),
            (std::vector<std::string>{"# " + sim.port + ": program, Versuch 1",
                                      "# " + sim.port + ": read-back, Versuch 1"}));
}

// A copy of the program in a folder of its own below the given one, to run beside a zaft1.ini.
std::filesystem::path copy_of_program(const std::filesystem::path &below) {
  const std::filesystem::path app = below / "app";
  std::filesystem::create_directories(app);
  const std::filesystem::path copy = app / std::filesystem::path(cli_program()).filename();
  std::filesystem::copy_file(cli_program(), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  return copy;
}

TEST_F(Exchange, WithoutPortTheIniBesideTheProgramNamesIt) {
  // A copy of the program in a folder of its own, beside its own zaft1.ini.
  const std::filesystem::path copy = copy_of_program(folder.path);
  const std::filesystem::path app = copy.parent_path();
  put("set-up.bmu", set_up_file);
  const struct {
    std::string stored;
    int code;
    std::string err; // what standard error says
  } cases[] = {
      {"com3", 3, "COM3"},   // one of the window's four, with no device
      {"COM42", 3, "COM42"}, // any number, not COM1 in its place
      {sim.port, 0, ""},     // a device's path: the simulator
      // Any other name, as --port takes it: natively a name in the working folder.
      {"Drucker", 3, "Drucker"},
#ifndef _WIN32
      {"zaft-link", 0, ""}, // a link to the simulator there
#endif
      {"rfc2217://[::1", 64,
       "zaft1.ini: [Kommunikation] COM=rfc2217://[::1: IPv6-Adresse ohne schlie"},
      {"socket://labor", 64, "zaft1.ini: [Kommunikation] COM=socket://labor: keine Portnummer"},
  };
#ifndef _WIN32
  std::filesystem::create_symlink(sim.port, folder.path / "zaft-link");
#endif
  for (const auto &c : cases) {
    ASSERT_TRUE(
        write_bytes((app / "zaft1.ini").string(), "[Kommunikation]\r\nCOM=" + c.stored + "\r\n"));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"read"}, std::vector<std::string>{"program", "set-up.bmu"}}) {
      const size_t before = mark(sim);
      const ProcessResult r = run_process(copy.string(), args, folder.path.string());
      const std::string context = c.stored + ": " + joined(args) + "\n" + shown(r);
      EXPECT_EQ(r.exit_code, c.code) << context;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << context;
      if (c.code != 0) {
        EXPECT_EQ(r.out, "") << context;
        EXPECT_EQ(received_since(sim, before), "") << "nothing sent\n" << context;
      }
    }
  }

  // --port wins over the file.
  const ProcessResult given =
      run_process(copy.string(), {"read", "--port", sim.port}, folder.path.string());
  EXPECT_EQ(given.exit_code, 0) << shown(given);

  // A settings file that is there but cannot be read is named, not passed over for COM1.
  std::filesystem::remove(app / "zaft1.ini");
  std::filesystem::create_directory(app / "zaft1.ini");
  const size_t before = mark(sim);
  const ProcessResult folder_in_the_way =
      run_process(copy.string(), {"read"}, folder.path.string());
  EXPECT_EQ(folder_in_the_way.exit_code, 64) << shown(folder_in_the_way);
  EXPECT_EQ(folder_in_the_way.out, "");
  EXPECT_EQ(folder_in_the_way.err.rfind("zaft1-cli: Einstellungen ", 0), 0u)
      << shown(folder_in_the_way);
  EXPECT_NE(folder_in_the_way.err.find("zaft1.ini: keine gew"), std::string::npos)
      << shown(folder_in_the_way);
  EXPECT_EQ(received_since(sim, before), "") << "nothing sent";
  const ProcessResult given_anyway =
      run_process(copy.string(), {"read", "--port", sim.port}, folder.path.string());
  EXPECT_EQ(given_anyway.exit_code, 0) << "--port needs no settings: " << shown(given_anyway);
}

#ifndef _WIN32
// Without a zaft1.ini beside the program: the user's, then the machine's; the one beside the
// program, where there is one, before both. --trace says which file gave the port.
TEST_F(Exchange, WithoutPortTheUsersSettingsNameIt) {
  const std::filesystem::path copy = copy_of_program(folder.path);
  const std::filesystem::path app = copy.parent_path();
  const auto ini = [&](const std::filesystem::path &file, const std::string &port) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(write_bytes(file.string(), "[Kommunikation]\r\nCOM=" + port + "\r\n"));
  };
  const std::filesystem::path config = folder.path / "config" / "zaft1" / "zaft1.ini";
  const std::filesystem::path home = folder.path / "home";
  ini(config, sim.port);
  ini(home / ".config" / "zaft1" / "zaft1.ini", "COM42");
  const std::string with_config = "XDG_CONFIG_HOME=" + (folder.path / "config").string();
  const std::string at_home = "HOME=" + home.string();

  const ProcessResult users =
      run_process("/usr/bin/env", {with_config, at_home, copy.string(), "read", "--trace"},
                  folder.path.string());
  EXPECT_EQ(users.exit_code, 0) << shown(users);
  EXPECT_EQ(users.err.rfind("# " + sim.port + " aus " + config.string() + "\n", 0), 0u)
      << shown(users);

  // Without the variable, or with a relative one (which would mean another file in every
  // working folder), the user's file is the one under ~/.config.
  for (const std::vector<std::string> &config_is :
       {std::vector<std::string>{"-u", "XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=config"}}) {
    std::vector<std::string> args = config_is;
    args.insert(args.end(), {at_home, copy.string(), "read"});
    const ProcessResult r = run_process("/usr/bin/env", args, folder.path.string());
    EXPECT_EQ(r.exit_code, 3) << joined(config_is) << "\n" << shown(r);
    EXPECT_EQ(r.err.rfind("COM42", 0), 0u) << joined(config_is) << "\n" << shown(r);
  }

  ini(app / "zaft1.ini", "COM43");
  const ProcessResult beside = run_process(
      "/usr/bin/env", {with_config, at_home, copy.string(), "read"}, folder.path.string());
  EXPECT_EQ(beside.exit_code, 3) << shown(beside);
  EXPECT_EQ(beside.err.rfind("COM43", 0), 0u)
      << "the file beside the program first: " << shown(beside);
}
#endif

using Faults = CliTest;

// Each failure ends with its exit code and one message on standard error that names the port;
// the exchanges that a repetition may mend are repeated, each attempt sending its request again.
TEST_F(Faults, EachFailureHasItsExitCodeAndNamesThePort) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  put("existing.bmu", set_up_file);
  const std::string wrong = pruefsumme + " stimmt nicht: " + geraet + " " +
                            std::to_string(set_up_checksum + 1) + ", berechnet " +
                            std::to_string(set_up_checksum) + ".";
  const std::string silent = "keine Antwort vom " + geraet + ".";
  const std::string cut = "Daten unvollst\xC3\xA4ndig: das Ende der " + pruefsumme + " fehlt.";
  const std::string line_failed = "Leitung ausgefallen";
  const std::string garbled = "Antwort gest\xC3\xB6rt";
  const std::vector<std::string> once = {"read"};
  const std::vector<std::string> thrice = {"read", "read", "read"};
  const std::vector<std::string> uploads = {"program", "program", "program"};
  const struct {
    std::string command, faults;
    std::vector<std::string> extra; // further arguments
    int code;
    std::string message; // after "PORT: "
    std::vector<std::string> exchanges;
  } cases[] = {
      // A checksum that differs is most often the line's doing: asked again. In the end an
      // upload's is the device's refusal, a read-out's no answer (the device reckons its own
      // over what it holds, so the reply was corrupted).
      {"program", "wrong-checksum", {}, 1, wrong, uploads},
      {"read", "wrong-checksum", {}, 2, wrong, thrice},
      {"verify", "wrong-checksum", {}, 2, wrong, thrice},
      {"program", "silent", {}, 2, silent, uploads},
      {"read", "silent", {}, 2, silent, thrice},
      {"verify", "silent", {}, 2, silent, thrice},
      {"read", "silent", {"--retries", "0"}, 2, silent, once},
      {"read", "silent", {"--retries=1"}, 2, silent, {"read", "read"}},
      {"program", "reply=55", {}, 2, "Antwort ohne " + pruefsumme, uploads},
      // Only a reply in the device's own form refuses: a sign, or noise before a checksum that
      // differs, is no device's reply.
      {"program", "reply=CA2D3132CBCE", {}, 2, garbled, uploads},
      {"program", "noise wrong-checksum", {}, 2, garbled, uploads},
      {"program", "completion-never", {}, 2, "keine Fertigmeldung des " + geraet + "s.", uploads},
      {"read", "short=1", {}, 2, cut, thrice},
      {"verify", "short=4", {}, 2, cut, thrice},
      // Without its first byte the reply's first start mark is the record's 200 (C8): what
      // follows it is shorter than a record.
      {"read", "drop-head=1", {}, 2, "Daten fehlerhaft: die L\xC3\xA4ngen passen nicht", thrice},
      // The device confirmed; the read-back failed.
      {"program",
       "short=1",
       {},
       2,
       "geladen (" + pruefsumme + " 27). Zur\xC3\xBC" + "cklesen zur Kontrolle: " + cut,
       {"program", "read-back", "read-back", "read-back"}},
      // Not repeated: a repetition would meet a port that is gone, or a new terminal, as after
      // an adapter pulled out.
      {"program", "silent hangup-after=100", {"--retries", "0"}, 2, line_failed, {"program"}},
      {"read", "silent hangup-after=100", {"--retries", "0"}, 2, line_failed, once},
  };
  for (const auto &c : cases) {
    set_faults(sim, c.faults);
    std::vector<std::string> args = {c.command};
    if (c.command != "read") {
      args.push_back("set-up.bmu");
    }
    args.insert(args.end(), {"--port", sim.port, "--trace"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const size_t before = mark(sim);
    const ProcessResult r = cli(args);
    const std::string context = joined(args) + " with " + c.faults + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    // Nothing on standard output, so that `read > file` leaves no half set-up.
    EXPECT_EQ(r.out, "") << context;
    const std::vector<std::string> messages = message_lines(r.err);
    ASSERT_EQ(messages.size(), 1u) << context;
    EXPECT_EQ(messages[0].rfind(sim.port + ": ", 0), 0u) << context;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << context;
    EXPECT_EQ(attempted_exchanges(sim.port, r.err), c.exchanges) << context;
    EXPECT_EQ(received_since(sim, before), requests_of(c.exchanges, set_up_frame)) << context;
  }

  // A read that fails leaves the file it was to write as it was.
  set_faults(sim, "short=1");
  const ProcessResult r = cli({"read", "--port", sim.port, "-o", "existing.bmu"});
  EXPECT_EQ(r.exit_code, 2) << shown(r);
  EXPECT_EQ(read_bytes(path("existing.bmu")), set_up_file);
  EXPECT_EQ(count_entries(folder.path), 2) << "set-up.bmu and existing.bmu, nothing else";
}

TEST_F(Faults, APortThatCannotBeOpened) {
  put("set-up.bmu", set_up_file);
  const struct {
    std::string port, shown, reason; // the reason "" where it is the system's own words
  } ports[] = {
#ifdef _WIN32
      {absent_port, absent_shown, ""},
#else
      {absent_port, absent_shown, "kein solches " + geraet},
      {path("no-such-folder/tty"), path("no-such-folder/tty"), "kein solches " + geraet},
      {path("set-up.bmu"), path("set-up.bmu"), "keine serielle Schnittstelle"}, // not a terminal
      // A name without a slash that is no COMn is looked for in the current folder.
      {"ttyUSB0", "ttyUSB0 (./ttyUSB0)", "kein solches " + geraet},
#endif
  };
  for (const auto &p : ports) {
    for (const std::string command : {"program", "read", "verify"}) {
      std::vector<std::string> args = {command};
      if (command != "read") {
        args.push_back("set-up.bmu");
      }
      args.insert(args.end(), {"--port", p.port});
      const ProcessResult r = cli(args);
      const std::string context = joined(args) + "\n" + shown(r);
      EXPECT_EQ(r.exit_code, 3) << context;
      EXPECT_EQ(r.out, "") << context;
      const std::string head = p.shown + ": " + not_opened + ": ";
      EXPECT_EQ(r.err.rfind(head, 0), 0u) << context;
      if (!p.reason.empty()) {
        EXPECT_EQ(r.err, head + p.reason + eol) << context;
      }
      EXPECT_EQ(r.err.find("(Fehler"), std::string::npos) << context;
    }
  }
  EXPECT_EQ(read_bytes(path("set-up.bmu")), set_up_file);
#ifndef _WIN32
  // A name in the current folder that is there: a link to the device.
  std::filesystem::create_symlink(sim.port, path("zaft1"));
  const ProcessResult linked = cli({"read", "--port", "zaft1"});
  EXPECT_EQ(linked.exit_code, 0) << shown(linked);
#endif
}

// A reply that came after the program had stopped listening waits on the line; the next run
// gets no answer and must say so, not take the old reply for its own.
TEST_F(Faults, ALateReplyOfAnEarlierRunNeverCounts) {
  put("set-up.bmu", set_up_file);
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"program", "set-up.bmu", "--port", sim.port, "--retries", "0"},
        std::vector<std::string>{"read", "--port", sim.port, "--retries", "0"}}) {
    set_faults(sim, "none");
    ASSERT_EQ(cli(args).exit_code, 0) << args[0];
    set_faults(sim, "late-once=700");
    const ProcessResult first = cli(args);
    EXPECT_EQ(first.exit_code, 2) << shown(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const ProcessResult second = cli(args);
    EXPECT_EQ(second.exit_code, 2) << "the first run's late reply\n" << shown(second);
    EXPECT_NE(second.err.find("keine Antwort vom " + geraet), std::string::npos) << shown(second);
  }
}

// A device that takes nothing ends the run with its own message and exit code; nothing reaches
// it and nothing waits for a reply.
TEST_F(Faults, APortThatTakesNothingIsAFailedLine) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "deaf");
  ProcessResult r{};
  const std::string failed_line = sim.port + ": Leitung ausgefallen";
  // The device looks for its fault between frames: the first runs may still be answered, or go
  // unanswered when it turned deaf after their request.
  for (int attempt = 0; attempt < 20; ++attempt) {
    r = cli({"read", "--port", sim.port, "--retries", "0"});
    if (r.err.rfind(failed_line, 0) == 0) {
      break;
    }
  }
  EXPECT_EQ(r.exit_code, 2) << shown(r);
  EXPECT_EQ(r.err.rfind(failed_line, 0), 0u) << shown(r);
  const size_t before = mark(sim);
  const JsonRun j = json_run({"read", "--port", sim.port, "--retries", "0"}, 2);
  EXPECT_EQ(j.json["status"].text, "line_failed") << shown(j.result);
  const ProcessResult p = cli({"program", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(p.exit_code, 2) << shown(p);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err.rfind(sim.port + ": Leitung ausgefallen", 0), 0u) << shown(p);
  set_faults(sim, "none");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(received_since(sim, before), "") << "nothing was taken in while deaf";
  EXPECT_EQ(cli({"program", "set-up.bmu", "--port", sim.port}).exit_code, 0)
      << "the device listens again";
}

TEST_F(Faults, APortThatAnotherProgramHoldsIsBusyAndNothingIsSent) {
  put("set-up.bmu", set_up_file);
  if (!HeldPort::system_keeps_one_opener(sim.port)) {
    GTEST_SKIP() << "this system lets a second program open a serial port that one holds";
  }
  const size_t before = mark(sim);
  {
    HeldPort other(sim.port);
    ASSERT_TRUE(other.held());
    const ProcessResult p = cli({"program", "set-up.bmu", "--port", sim.port});
    EXPECT_EQ(p.exit_code, 3) << shown(p);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err.rfind(sim.port + ": Schnittstelle belegt", 0), 0u) << shown(p);
#ifndef _WIN32
    EXPECT_EQ(p.err, sim.port + ": Schnittstelle belegt, ein anderes Programm h\xC3\xA4lt sie.\n")
        << "said once: " << shown(p);
#endif
    const JsonRun r = json_run({"read", "--port", sim.port}, 3);
    EXPECT_EQ(r.json["status"].text, "port_busy") << shown(r.result);
    ASSERT_EQ(r.json["devices"].items.size(), 1u);
    EXPECT_EQ(attempts_of(r.json["devices"].items[0]), std::vector<std::string>{"read port_busy"})
        << "a held port is not asked again";
  }
  EXPECT_EQ(received_since(sim, before), "") << "nothing reached the device";
  EXPECT_EQ(cli({"program", "set-up.bmu", "--port", sim.port}).exit_code, 0) << "free again";
}

// Two names of one device would send it two frames at once.
TEST_F(Faults, OneDeviceGivenTwiceIsAUsageError) {
  put("set-up.bmu", set_up_file);
#ifdef _WIN32
  const std::vector<std::string> twins = {text_lower(sim.port)};
#else
  const std::vector<std::string> twins = {std::filesystem::canonical(sim.port).string(),
                                          std::filesystem::path(sim.port).parent_path().string() +
                                              "/./port"};
#endif
  const size_t before = mark(sim);
  for (const std::string &twin : twins) {
    const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port, "--port", twin});
    EXPECT_EQ(r.exit_code, 64) << twin << "\n" << shown(r);
    EXPECT_NE(r.err.find("dieselbe Schnittstelle"), std::string::npos) << shown(r);
  }
  EXPECT_EQ(received_since(sim, before), "") << "nothing was sent";
}

#ifndef _WIN32
// Standard error that takes nothing for 3 s (a paused terminal, a full pipe) must not hold the
// frame: the trace is printed once the exchange has ended.
TEST_F(Faults, ABlockedTraceDoesNotChangeWhatTheDeviceReceives) {
  put("set-up.bmu", set_up_file);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (write(pipe_ends[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(pipe_ends[1], F_SETFL, 0);
  const size_t before = mark(sim);
  const int none = open("/dev/null", O_WRONLY);
  const pid_t pid =
      start_process(cli_program(), {"program", "set-up.bmu", "--port", sim.port, "--trace"},
                    folder.path.string(), none, pipe_ends[1]);
  close(none);
  ASSERT_GT(pid, 0);
  close(pipe_ends[1]);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // The pipe is emptied until the program has ended; one that never does is stopped.
  fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  std::string err;
  char buffer[4096];
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 2000 && ended == 0; ++i) {
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      err.append(buffer, static_cast<size_t>(n));
    }
    ended = waitpid(pid, &status, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(pipe_ends[0]);
  ASSERT_EQ(ended, pid) << "the program did not end within 20 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err.substr(err.rfind('x') + 1);
  EXPECT_EQ(received_since(sim, before), set_up_frame + "CD");
}
#endif

using Retries = CliTest;

// A device that misses one request is asked again, and the run ends as the repetition did; every
// attempt stands in the JSON and in the trace.
TEST_F(Retries, ADeviceSilentOnceAnswersTheRepetition) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> attempts; // "exchange status"
  } cases[] = {
      // A read-out counts when a second one agrees with it.
      {{"read"}, 0, {"read no_reply", "read accepted", "read accepted"}},
      {{"verify", "set-up.bmu"}, 0, {"read no_reply", "read accepted", "read accepted"}},
      {{"program", "set-up.bmu"},
       0,
       {"program no_reply", "program confirmed", "read-back accepted"}},
      {{"read", "--retries", "0"}, 2, {"read no_reply"}},
      {{"program", "set-up.bmu", "--retries", "0"}, 2, {"program no_reply"}},
  };
  for (const auto &c : cases) {
    // An exchange without the fault arms it again.
    set_faults(sim, "none");
    ASSERT_EQ(cli({"read", "--port", sim.port}).exit_code, 0);
    set_faults(sim, "silent-once");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", sim.port, "--trace"});
    const size_t before = mark(sim);
    const JsonRun r = json_run(args, c.code);
    const std::string context = joined(args) + "\n" + shown(r.result);
    ASSERT_EQ(r.json["devices"].items.size(), 1u) << context;
    EXPECT_EQ(attempts_of(r.json["devices"].items[0]), c.attempts) << context;
    std::vector<std::string> exchanges;
    for (const std::string &a : c.attempts) {
      exchanges.push_back(a.substr(0, a.find(' ')));
    }
    EXPECT_EQ(attempted_exchanges(sim.port, r.result.err), exchanges) << context;
    // The first exchange's attempts, numbered from 1.
    const std::vector<std::string> heads = attempt_heads(r.result.err);
    for (size_t i = 0; i < heads.size() && i < exchanges.size() && exchanges[i] == exchanges[0];
         ++i) {
      EXPECT_EQ(heads[i],
                "# " + sim.port + ": " + exchanges[0] + ", Versuch " + std::to_string(i + 1))
          << context;
    }
    EXPECT_EQ(received_since(sim, before), requests_of(exchanges, set_up_frame)) << context;
  }
}

// A reply counts when it begins within 500 ms of the request, however soon, and not after.
TEST_F(Retries, AReplyCountsWhenItBeginsWithinTheDeadline) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const struct {
    std::string faults;
    bool counted;
  } cases[] = {{"none", true}, {"delay=400", true}, {"delay=600", false}};
  for (const auto &c : cases) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"read", "--port", sim.port, "--retries", "0"},
          std::vector<std::string>{"program", "set-up.bmu", "--port", sim.port, "--retries",
                                   "0"}}) {
      set_faults(sim, c.faults);
      const JsonRun r = json_run(args, c.counted ? 0 : 2);
      const std::string context = c.faults + ": " + joined(args) + "\n" + shown(r.result);
      ASSERT_EQ(r.json["devices"].items.size(), 1u) << context;
      const bool read = args[0] == "read";
      const std::vector<std::string> attempts =
          c.counted ? read ? std::vector<std::string>{"read accepted", "read accepted"}
                           : std::vector<std::string>{"program confirmed", "read-back accepted"}
                    : std::vector<std::string>{args[0] + " no_reply"};
      EXPECT_EQ(attempts_of(r.json["devices"].items[0]), attempts) << context;
      if (!c.counted) {
        // Its reply lands after the run; the next run must not see it.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
      }
    }
  }
}

// A device that answers too late never answers: a repetition must not take the late reply to
// the attempt before it for its own.
TEST_F(Retries, ARepetitionNeverTakesTheLateReplyOfTheAttemptBefore) {
  put("set-up.bmu", set_up_file);
  for (const std::string faults : {"delay=600", "late-once=700"}) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"read", "--port", sim.port},
          std::vector<std::string>{"program", "set-up.bmu", "--port", sim.port}}) {
      set_faults(sim, "none");
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      ASSERT_EQ(cli({"read", "--port", sim.port}).exit_code, 0);
      set_faults(sim, faults);
      const JsonRun r = json_run(args, 2);
      ASSERT_EQ(r.json["devices"].items.size(), 1u);
      EXPECT_EQ(attempts_of(r.json["devices"].items[0]),
                std::vector<std::string>(3, args[0] + " no_reply"))
          << faults << ": " << joined(args);
    }
  }
}

// A line that hangs up once the frame has gone out is opened again and the upload repeated. An
// exit 0 that took more than one upload, or a new line, says so; one that took neither keeps
// its message as it always was.
TEST_F(Retries, AnUploadThatTookARepetitionOrANewLineSaysSo) {
  put("set-up.bmu", set_up_file);
  const std::string programmed = sim.port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                                 pruefsumme + " 27). Zur\xC3\xBC" + "ckgelesen: gleich.";
  const ProcessResult plain = cli({"program", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(plain.exit_code, 0) << shown(plain);
  EXPECT_EQ(plain.out, programmed + eol) << shown(plain);

  set_faults(sim, "silent hangup-after=100");
  const size_t before = mark(sim);
  JsonRun run{};
  std::thread programming([&] {
    run = json_run({"program", "set-up.bmu", "--port", sim.port, "--trace"}, 0);
  });
  // The first frame has begun under the hang-up; the repetition meets a device that behaves.
  wait_until_asked(sim, before);
  set_faults(sim, "none");
  programming.join();
  const std::string context = shown(run.result);
  ASSERT_EQ(run.json["devices"].items.size(), 1u) << context;
  EXPECT_EQ(
      attempts_of(run.json["devices"].items[0]),
      (std::vector<std::string>{"program line_failed", "program confirmed", "read-back accepted"}))
      << context;
  EXPECT_EQ(run.json["message"].text,
            programmed + " Dazu waren 2 Ladevorg\xC3\xA4nge und 1 neue Verbindung n\xC3\xB6tig.")
      << context;
  EXPECT_EQ(received_since(sim, before), set_up_frame + set_up_frame + "CD") << context;
}

using Find = CliTest;

// find asks every port at once for its set-up, and only that, and lists what came back.
TEST_F(Find, ListsWhatEachPortAnswered) {
  const Simulator answering = sim;
  const Simulator other = simulator("_2");
  const struct {
    std::string faults; // of the other device
    std::vector<std::string> ports;
    int code;
    std::vector<std::string> lines;  // each line's beginning: the answers
    std::vector<std::string> errors; // and the ports that could not be used, on standard error
    std::vector<std::string> statuses;
    size_t asked = 1; // how often the other device is asked
  } cases[] = {
      {"silent",
       {answering.port, other.port, absent_port},
       0,
       {answering.port + ": ZAFT-1 (" + pruefsumme + " ",
        other.port + ": keine Antwort vom " + geraet, "1 ZAFT-1 gefunden."},
       {absent_shown + ": " + not_opened},
       {"accepted", "no_reply", "port_not_opened"}},
      {"silent",
       {other.port, absent_port},
       2,
       {other.port + ": keine Antwort vom " + geraet, "kein ZAFT-1 an den 2 Schnittstellen."},
       {absent_shown + ": " + not_opened},
       {"no_reply", "port_not_opened"}},
      {"silent", {absent_port}, 3, {}, {absent_shown + ": " + not_opened}, {"port_not_opened"}},
      {"wrong-checksum",
       {other.port},
       2,
       {other.port + ": etwas anderes antwortete (" + pruefsumme + " stimmt nicht",
        "kein ZAFT-1 an der Schnittstelle."},
       {},
       {"checksum_mismatch"},
       3},
  };
  for (const auto &c : cases) {
    set_faults(other, c.faults);
    std::vector<std::string> args = {"find"};
    for (const std::string &p : c.ports) {
      args.insert(args.end(), {"--port", p});
    }
    const size_t before[] = {mark(answering), mark(other)};
    const ProcessResult r = cli(args);
    const std::string context = c.faults + ": " + joined(args) + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    for (const auto &[text, expected] : {std::pair{r.out, c.lines}, std::pair{r.err, c.errors}}) {
      const std::vector<std::string> lines = lines_of(text);
      ASSERT_EQ(lines.size(), expected.size()) << context;
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i] << "\n" << context;
      }
    }
    const auto asks = [&](const Simulator &s, size_t times) {
      const bool given = std::find(c.ports.begin(), c.ports.end(), s.port) != c.ports.end();
      std::string requests;
      for (size_t i = 0; given && i < times; ++i) {
        requests += "CD";
      }
      return requests;
    };
    EXPECT_EQ(received_since(answering, before[0]), asks(answering, 1)) << context;
    // A silent device once; one whose replies do not agree with their checksum asked again.
    EXPECT_EQ(received_since(other, before[1]), asks(other, c.asked)) << context;

    const JsonRun j = json_run(args, c.code);
    // No port that could be opened is a failure to open, as for read.
    EXPECT_EQ(j.json["status"].text, c.code == 0   ? "found"
                                     : c.code == 3 ? "port_not_opened"
                                                   : "not_found")
        << context;
    std::vector<std::string> statuses;
    for (const Json &d : j.json["devices"].items) {
      statuses.push_back(d["status"].text);
    }
    EXPECT_EQ(statuses, c.statuses) << context;
  }
  set_faults(other, "none");
}

// A first answer that cannot be taken apart (here a reply without its first byte, as what is left
// of one that nobody read) is asked again, as read asks, before find says that no ZAFT-1 is
// there.
TEST_F(Find, AnAnswerThatCannotBeTakenApartIsAskedAgain) {
  set_faults(sim, "drop-head=1");
  const size_t before = mark(sim);
  JsonRun run{};
  std::thread finding([&] { run = json_run({"find", "--port", sim.port}, 0); });
  wait_until_asked(sim, before);
  set_faults(sim, "none");
  finding.join();
  const std::string context = shown(run.result);
  EXPECT_EQ(run.json["status"].text, "found") << context;
  ASSERT_EQ(run.json["devices"].items.size(), 1u) << context;
  const std::vector<std::string> attempts = attempts_of(run.json["devices"].items[0]);
  ASSERT_EQ(attempts.size(), 2u) << context;
  EXPECT_NE(attempts[0], "find accepted") << context;
  EXPECT_EQ(attempts[1], "find accepted") << context;
  EXPECT_EQ(received_since(sim, before), "CDCD") << context;
}

using BadInput = CliTest;

TEST_F(BadInput, IsRefusedWithAMessageNamingItAndNothingIsSent) {
  put("ok.bmu", set_up_file);
  put("notes.bmu", "Einkaufsliste\r\nKanal1=1\r\n");
  put("empty.bmu", "");
  std::filesystem::create_directory(path("folder.bmu"));
  const std::string &p = sim.port;
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> named; // each in the message
  } cases[] = {
      {{"program", "missing.bmu", "--port", p}, 4, {"missing.bmu", "nicht gefunden"}},
      {{"program", "missing", "--port", p}, 4, {"missing.bmu"}},
      {{"verify", "missing.bmu", "--port", p}, 4, {"missing.bmu"}},
      {{"show", "missing.bmu"}, 4, {"missing.bmu"}},
      {{"program", "notes.bmu", "--port", p}, 4, {"notes.bmu", "keine Bitmuster-Datei"}},
      {{"verify", "empty.bmu", "--port", p}, 4, {"empty.bmu", "keine Bitmuster-Datei"}},
      {{"show", "empty.bmu"}, 4, {"empty.bmu", "keine Bitmuster-Datei"}},
      {{"program", "folder.bmu", "--port", p}, 4, {"folder.bmu"}},
      {{"program", "ok.bmu", "--port", p, "--bogus"}, 64, {"--bogus"}},
      {{"program", "ok.bmu", "-x", "--port", p}, 64, {"-x"}},
      {{"frobnicate", "ok.bmu", "--port", p}, 64, {"frobnicate"}},
      {{"--port", p}, 64, {"kein Befehl"}},
      {{"program", "ok.bmu", "--port"}, 64, {"--port"}},
      {{"read", "--port", p, "-o"}, 64, {"-o"}},
      {{"program", "--port", p}, 64, {"program", "Datei"}},
      {{"program", "ok.bmu", "ok.bmu", "--port", p}, 64, {"program"}},
      {{"verify", "--port", p}, 64, {"verify"}},
      {{"read", "ok.bmu", "--port", p}, 64, {"read", "-o"}},
      {{"read", "--port", p, "--port", "COM7"}, 64, {"--port", "ORDNER"}},
      {{"read", "--port", p, "--port", "COM7", "-o", "ok.bmu"}, 64, {"ok.bmu", "ORDNER"}},
      {{"program", "ok.bmu", "--port", p, "--port", p}, 64, {"--port", "zweimal"}},
      {{"program", "ok.bmu", "--port", "com3", "--port", "COM3"}, 64, {"dieselbe"}},
      {{"program", "ok.bmu", "--port", ""}, 64, {"--port"}},
      {{"program", "ok.bmu", "--port="}, 64, {"--port"}},
      {{"show", "ok.bmu", "--port", p}, 64, {"--port", "show"}},
      {{"program", "ok.bmu", "--port", p, "-o", "out.bmu"}, 64, {"--output", "program"}},
      {{"read", "--port", p, "--no-verify"}, 64, {"--no-verify", "read"}},
      {{"show", "ok.bmu", "--retries", "1"}, 64, {"--retries", "show"}},
      {{"program", "ok.bmu", "--port", p, "--retries", "21"}, 64, {"--retries", "20"}},
      {{"program", "ok.bmu", "--port", p, "--retries", "-1"}, 64, {"--retries"}},
      {{"read", "--port", p, "--retries=x"}, 64, {"--retries"}},
      {{"ports", "ok.bmu"}, 64, {"ports"}},
      {{"help", "frobnicate"}, 64, {"frobnicate"}},
      // Network ports: a malformed address, and two that reach one port.
      {{"read", "--port", "rfc2217://labor"}, 64, {"rfc2217://labor", "Portnummer"}},
      {{"read", "--port", "rfc2217://labor:0"}, 64, {"1 bis 65535"}},
      {{"read", "--port", "socket://labor:65536"}, 64, {"1 bis 65535"}},
      {{"read", "--port", "telnet://labor:23"}, 64, {"telnet", "Schema"}},
      {{"read", "--port", "rfc2217://labor:23/x"}, 64, {"/x"}},
      {{"read", "--port", "rfc2217://::1:23"}, 64, {"eckige Klammern"}},
      {{"read", "--port", "rfc2217://:23"}, 64, {"Rechnername"}},
      {{"program", "ok.bmu", "--port", "rfc2217://127.0.0.1:2001", "--port",
        "socket://localhost:2001"},
       64,
       {"dieselbe"}},
      {{"find", "--port", "rfc2217://[::1]:2001", "--port", "rfc2217://[0:0::1]:2001"},
       64,
       {"dieselbe"}},
      {{"read", "--port", p, "--net-timeout", "0"}, 64, {"--net-timeout"}},
      {{"show", "ok.bmu", "--net-timeout", "100"}, 64, {"--net-timeout", "show"}},
      {{"help", "read", "show"}, 64, {"help"}},
  };
  const int entries = count_entries(folder.path);
  for (const auto &c : cases) {
    const size_t before = mark(sim);
    const ProcessResult r = cli(c.args);
    std::string context = joined(c.args);
    // Appended apart: GCC 12 warns wrongly of an overlap for "\n" + shown(r).
    context += '\n';
    context += shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    EXPECT_EQ(r.out, "") << context;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_FALSE(lines.empty()) << context;
    EXPECT_EQ(lines[0].rfind("zaft1-cli: ", 0), 0u) << context;
    for (const std::string &name : c.named) {
      EXPECT_NE(lines[0].find(name), std::string::npos) << name << " not named: " << context;
    }
    // A usage error tells how the command is called.
    if (c.code == 64) {
      EXPECT_EQ(lines.size(), 2u) << context;
      EXPECT_EQ(lines.back().rfind("Aufruf: zaft1-cli ", 0), 0u) << context;
    }
    EXPECT_EQ(received_since(sim, before), "") << "sent something: " << context;
    EXPECT_EQ(count_entries(folder.path), entries) << "left a file: " << context;
  }
}

// find's usage errors go to standard error, as every other command's.
TEST_F(BadInput, FindsUsageErrorsGoToStandardError) {
  put("ok.bmu", set_up_file);
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"find", "ok.bmu"}, std::vector<std::string>{"find", "--bogus"},
        std::vector<std::string>{"find", "--port", sim.port, "--port", sim.port}}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exit_code, 64) << shown(r);
    EXPECT_EQ(r.out, "") << shown(r);
    EXPECT_EQ(r.err.rfind("zaft1-cli: ", 0), 0u) << shown(r);
    EXPECT_NE(r.err.find("Aufruf: zaft1-cli find"), std::string::npos) << shown(r);
  }
}

// A file is sent only when every value goes out as it stands. Each finding is named on standard
// error, nothing is sent, and show still shows what the window would send for the file.
TEST_F(BadInput, AValueThatWouldNotGoOutAsItStandsIsAFinding) {
  const std::string ones(255, '1');
  const std::string zeros(255, '0');
  struct Finding {
    std::string head, tail; // the line after "FILE: " begins and ends so
    std::string code;       // the finding's code in JSON
  };
  const struct {
    std::string name, content;
    std::string sent; // a set-up file with the values that the device would receive
    std::vector<Finding> findings;
  } cases[] = {
      {"wraps.bmu",
       replaced(set_up_file, "Anzahl=7", "Anzahl=4294967296"),
       replaced(set_up_file, "Anzahl=7", "Anzahl=0"),
       {{"[Durchlaeufe] Anzahl=4294967296: ", "(das Fenster sendet 0 = endlos)",
         "not_an_integer"}}},
      {"above.bmu",
       replaced(set_up_file, "Kanal1_1=200", "Kanal1_1=2147483648"),
       replaced(set_up_file, "Kanal1_1=200", "Kanal1_1=-2147483648"),
       {{"[Dauer] Kanal1_1=2147483648: ", "(das Fenster sendet -2147483648)", "not_an_integer"}}},
      {"no-key.bmu",
       replaced(set_up_file, "Dauer=1500\r\n", ""),
       replaced(set_up_file, "Dauer=1500", "Dauer=0"),
       {{"[Startbedingung] Dauer: ", "(das Fenster sendet 0)", "missing"}}},
      {"start.bmu",
       replaced(set_up_file, "Kanal1=1\r\n", "Kanal1=2\r\n"),
       replaced(set_up_file, "Kanal1=1\r\n", "Kanal1=0\r\n"),
       {{"[Startbedingung] Kanal1=2: ", "(das Fenster sendet 0)", "not_0_or_1"}}},
      {"fraction.bmu",
       replaced(set_up_file, "Kanal1=20\r\n", "Kanal1=20.5\r\n"),
       set_up_file,
       {{"[Verzoegerung] Kanal1=20.5: ", "(das Fenster sendet 20)", "not_an_integer"}}},
      {"hex.bmu",
       replaced(set_up_file, "Kanal1_0=100", "Kanal1_0=0x64"),
       replaced(set_up_file, "Kanal1_0=100", "Kanal1_0=0"),
       {{"[Dauer] Kanal1_0=0x64: ", "(das Fenster sendet 0)", "not_an_integer"}}},
      {"long-number.bmu",
       replaced(set_up_file, "Dauer=1500", "Dauer=" + std::string(300, '0') + "5"),
       replaced(set_up_file, "Dauer=1500", "Dauer=0"),
       {{"[Startbedingung] Dauer=" + zeros + ": ", "(das Fenster sendet 0)", "cut"}}},
      // The upload leaves out the digits 2 to 9 and sends any other character as a 0.
      {"digits.bmu",
       replaced(set_up_file, "Kanal1=1100101", "Kanal1= 1120039101 "),
       set_up_file,
       {{"[Bitmuster] Kanal1=1120039101: ", "(das Fenster sendet 1100101)", "other_than_0_and_1"}}},
      {"letter.bmu",
       replaced(set_up_file, "Kanal1=1100101", "Kanal1=11x0101"),
       set_up_file,
       {{"[Bitmuster] Kanal1=11x0101: ", "(das Fenster sendet 1100101)", "other_than_0_and_1"}}},
      {"long.bmu",
       replaced(set_up_file, "Kanal2=0111", "Kanal2=" + ones + "1"),
       replaced(set_up_file, "Kanal2=0111", "Kanal2=" + ones),
       {{"[Bitmuster] Kanal2=" + ones + ": ", "(das Fenster sendet " + ones + ")",
         "pattern_too_long"}}},
      {"several.bmu",
       replaced(set_up_file, {{"Kanal2=0\r\n", "Kanal2=-1\r\n"},
                              {"Anzahl=7", "Anzahl=-2147483649"},
                              {"Kanal2=0111\r\n", ""}}),
       replaced(set_up_file, {{"Anzahl=7", "Anzahl=2147483647"}, {"Kanal2=0111", "Kanal2="}}),
       {{"[Startbedingung] Kanal2=-1: ", "(das Fenster sendet 0)", "not_0_or_1"},
        {"[Durchlaeufe] Anzahl=-2147483649: ", "(das Fenster sendet 2147483647)", "not_an_integer"},
        {"[Bitmuster] Kanal2: ", "(das Fenster sendet ein leeres Bitmuster)", "missing"}}},
#ifdef _WIN32
      // Wine reads such a file as UTF-8, whole; Windows would miss the first section.
      {"bom.bmu",
       "\xEF\xBB\xBF" + set_up_file,
       set_up_file,
       {{"beginnt mit einer UTF-8-Kennung (EF BB BF)", "", "utf8_bom"}}},
#else
      // Read as Windows reads it: the first section is missed.
      {"bom.bmu",
       "\xEF\xBB\xBF" + set_up_file,
       replaced(set_up_file, "Kanal1=1\r\nKanal2=0\r\nDauer=1500",
                "Kanal1=0\r\nKanal2=0\r\nDauer=0"),
       {{"beginnt mit einer UTF-8-Kennung (EF BB BF)", "", "utf8_bom"},
        {"[Startbedingung] Kanal1: ", "(das Fenster sendet 0)", "missing"},
        {"[Startbedingung] Kanal2: ", "(das Fenster sendet 0)", "missing"},
        {"[Startbedingung] Dauer: ", "(das Fenster sendet 0)", "missing"}}},
#endif
  };
  for (const auto &c : cases) {
    put(c.name, c.content);
    put("sent-" + c.name, c.sent);
    const ProcessResult sent = cli({"show", "sent-" + c.name});
    ASSERT_EQ(sent.exit_code, 0) << c.name << ": the values sent are no finding\n" << shown(sent);
    for (const std::string command : {"program", "verify", "show"}) {
      std::vector<std::string> args = {command, c.name};
      if (command != "show") {
        args.insert(args.end(), {"--port", sim.port});
      }
      const size_t before = mark(sim);
      const ProcessResult r = cli(args);
      const std::string context = joined(args) + "\n" + shown(r);
      EXPECT_EQ(r.exit_code, 4) << context;
      EXPECT_EQ(received_since(sim, before), "") << context;
      const std::vector<std::string> lines = lines_of(r.err);
      ASSERT_EQ(lines.size(), c.findings.size() + 1) << context;
      for (size_t i = 0; i < c.findings.size(); ++i) {
        const size_t named = lines[i].find(c.name + ": ");
        ASSERT_NE(named, std::string::npos) << context;
        const std::string finding = lines[i].substr(named + c.name.size() + 2);
        const Finding &f = c.findings[i];
        EXPECT_EQ(finding.rfind(f.head, 0), 0u) << finding << "\n" << context;
        EXPECT_TRUE(finding.size() >= f.tail.size() &&
                    finding.compare(finding.size() - f.tail.size(), f.tail.size(), f.tail) == 0)
            << finding << "\n"
            << context;
      }
      EXPECT_EQ(lines.back().rfind("zaft1-cli: ", 0), 0u) << context;
      EXPECT_NE(lines.back().find(c.name), std::string::npos) << context;
      if (command == "show") {
        // The table, the checksum and the bytes of what would be sent, after the file's name.
        const std::vector<std::string> shown_lines = lines_of(r.out);
        const std::vector<std::string> sent_lines = lines_of(sent.out);
        ASSERT_FALSE(shown_lines.empty()) << context;
        EXPECT_EQ(std::vector<std::string>(shown_lines.begin() + 1, shown_lines.end()),
                  std::vector<std::string>(sent_lines.begin() + 1, sent_lines.end()))
            << context;
      } else {
        EXPECT_EQ(r.out, "") << context;
      }
    }
    // The same in JSON: each finding with its parts, and what the upload would have been.
    const Json j = json_run({"show", c.name}, 4).json;
    EXPECT_EQ(j["status"].text, "file_findings") << c.name;
    ASSERT_EQ(j["findings"].items.size(), c.findings.size()) << c.name;
    for (size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(j["findings"].items[i]["message"].text.rfind(c.findings[i].head, 0), 0u)
          << c.name << " " << i;
      EXPECT_EQ(j["findings"].items[i]["code"].text, c.findings[i].code) << c.name << " " << i;
    }
    const Json expected = json_run({"show", "sent-" + c.name}, 0).json;
    EXPECT_EQ(j["upload"]["frame"].text, expected["upload"]["frame"].text) << c.name;
    for (const std::string &field : field_names) {
      EXPECT_EQ(value_text(j["upload"]["fields"][field]),
                value_text(expected["upload"]["fields"][field]))
          << c.name << " " << field;
    }
    const Json program = json_run({"program", c.name, "--port", sim.port}, 4).json;
    EXPECT_EQ(program["status"].text, "file_findings") << c.name;
    EXPECT_TRUE(program["devices"].items.empty()) << c.name;
  }

  // What the window reads as it stands is no finding: blanks around a value, quotes.
  for (const auto &[from, to] :
       std::vector<std::pair<std::string, std::string>>{{"Kanal1_0=100", "Kanal1_0= 100 "},
                                                        {"Kanal1=1100101", "Kanal1= 1100101 "},
                                                        {"Kanal1=1100101", "Kanal1=\"1100101\""}}) {
    put("fine.bmu", replaced(set_up_file, from, to));
    const JsonRun r = json_run({"show", "fine.bmu"}, 0);
    EXPECT_TRUE(r.json["findings"].items.empty()) << to << "\n" << r.result.out;
    EXPECT_EQ(r.json["upload"]["frame"].text, set_up_frame) << to;
  }
}

TEST_F(BadInput, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  std::filesystem::create_directory(path("folder.bmu"));
  const int entries = count_entries(folder.path);
  for (const std::string target : {"no-such-folder/out.bmu", "folder.bmu"}) {
    const size_t sent = mark(sim);
    const ProcessResult r = cli({"read", "--port", sim.port, "-o", target});
    EXPECT_EQ(r.exit_code, 4) << target << "\n" << shown(r);
    EXPECT_EQ(r.out, "") << target;
    EXPECT_EQ(received_since(sim, sent), "") << target << ": known before anything is sent";
    const std::string name = std::filesystem::path(target).filename().string();
    EXPECT_NE(r.err.find(name), std::string::npos) << target << "\n" << shown(r);
    EXPECT_EQ(count_entries(folder.path), entries) << target << ": a file was left behind";
  }
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.bmu")));
}

#ifndef _WIN32
// Names come from a UTF-8 terminal and are shown as they came; output that cannot be written
// makes the run fail, so that a script saving it learns of it.
TEST_F(BadInput, NamesWithUmlautsAndOutputThatCannotBeWritten) {
  const ProcessResult r = cli({"show", "Ger\xC3\xA4t.bmu"});
  EXPECT_EQ(r.exit_code, 4) << shown(r);
  EXPECT_NE(r.err.find("Ger\xC3\xA4t.bmu: Datei nicht gefunden"), std::string::npos) << shown(r);
  put("set-up.bmu", set_up_file);
  const int status = std::system(
      (cli_program() + " show '" + path("set-up.bmu") + "' > /dev/full 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}
#endif

using Streams = CliTest;

// A failure is told on standard error alone, so that standard output holds results only; with
// --json standard output holds the one object, of the same shape for every kind of failure.
TEST_F(Streams, AFailureGoesToStandardErrorAndIntoTheOneJsonObject) {
  put("ok.bmu", set_up_file);
  put("notes.bmu", "Einkaufsliste\r\n");
  put("finding.bmu", replaced(set_up_file, "Anzahl=7", "Anzahl=x"));
  std::filesystem::create_directory(path("folder.bmu"));
  const std::string &p = sim.port;
  const struct {
    std::vector<std::string> args;
    std::string faults;
    int code;
    std::string status;
  } cases[] = {
      {{}, "none", 64, "usage_error"},
      {{"frobnicate"}, "none", 64, "usage_error"},
      {{"program", "--port", p}, "none", 64, "usage_error"},
      {{"read", "--port", p, "--port", "COM7", "-o", "ok.bmu"}, "none", 64, "usage_error"},
      {{"show", "ok.bmu", "--bogus"}, "none", 64, "usage_error"},
      {{"ports", "ok.bmu"}, "none", 64, "usage_error"},
      {{"help", "frobnicate"}, "none", 64, "usage_error"},
      {{"program", "missing.bmu", "--port", p}, "none", 4, "file_error"},
      {{"verify", "notes.bmu", "--port", p}, "none", 4, "file_error"},
      {{"show", "missing.bmu"}, "none", 4, "file_error"},
      {{"read", "--port", p, "-o", "folder.bmu"}, "none", 4, "file_error"},
      {{"program", "finding.bmu", "--port", p}, "none", 4, "file_findings"},
      {{"verify", "finding.bmu", "--port", p}, "none", 4, "file_findings"},
      {{"program", "ok.bmu", "--port", absent_port}, "none", 3, "port_not_opened"},
      {{"read", "--port", absent_port}, "none", 3, "port_not_opened"},
      {{"verify", "ok.bmu", "--port", absent_port}, "none", 3, "port_not_opened"},
      {{"program", "ok.bmu", "--port", p, "--retries", "0"}, "silent", 2, "no_reply"},
      {{"read", "--port", p, "--retries", "0"}, "silent", 2, "no_reply"},
      {{"verify", "ok.bmu", "--port", p, "--retries", "0"}, "silent", 2, "no_reply"},
      {{"program", "ok.bmu", "--port", p, "--retries", "0"}, "short=1", 2, "missing_end_mark"},
      {{"program", "ok.bmu", "--port", p}, "wrong-checksum", 1, "checksum_mismatch"},
      {{"read", "--port", p}, "wrong-checksum", 2, "checksum_mismatch"},
      {{"read", "--port", p, "-o", "r.bmu"}, "wrong-checksum", 2, "checksum_mismatch"},
  };
  for (const auto &c : cases) {
    set_faults(sim, c.faults);
    const ProcessResult r = cli(c.args);
    const std::string context = joined(c.args) + " with " + c.faults + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    EXPECT_EQ(r.out, "") << context;
    EXPECT_NE(r.err, "") << context;
    EXPECT_TRUE(lines_end_in_eol(r.err)) << context;

    const JsonRun j = json_run(c.args, c.code);
    EXPECT_EQ(j.json["status"].text, c.status) << context;
  }
  EXPECT_FALSE(file_exists(path("r.bmu")));
  // With --json the result goes to standard output, where -o - would put the set-up as well.
  const size_t before = mark(sim);
  const JsonRun both = json_run({"read", "--port", p, "-o", "-"}, 64);
  EXPECT_EQ(both.json["status"].text, "usage_error") << shown(both.result);
  EXPECT_EQ(received_since(sim, before), "") << "the device was not asked";
}

using Offline = CliTest;

TEST_F(Offline, HelpAndVersion) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exit_code, 0) << shown(r);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(lines_end_in_eol(r.out));
    for (const std::string word :
         {"Aufruf:", "program", "read", "verify", "show", "ports", "find", "help", "--port",
          "--json", "--trace", "--retries", "--no-verify", "--version", "Exit-Codes", "64",
          "Ger\xC3\xA4t"}) {
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
  }
  // A command's own help, however it is asked for.
  const ProcessResult own = cli({"help", "program"});
  EXPECT_EQ(own.exit_code, 0) << shown(own);
  for (const std::string word : {"program DATEI.bmu", "--no-verify", "--retries", "Beispiele:"}) {
    EXPECT_NE(own.out.find(word), std::string::npos) << word;
  }
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"program", "--help"}, {"program", "ok.bmu", "-h"}}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exit_code, 0) << shown(r);
    EXPECT_EQ(r.out, own.out) << joined(args);
  }

  const ProcessResult v = cli({"--version"});
  EXPECT_EQ(v.exit_code, 0) << shown(v);
  // The checkout's version, as tools/version gives it: the tag, else the commit.
  EXPECT_TRUE(std::regex_match(
      v.out, std::regex("zaft1-cli [0-9]+\\.[0-9]+\\.[0-9]+(-[0-9]+-g[0-9a-f]{12}|-g[0-9a-f]{12}|"
                        "-unknown)?(-dirty)?\r?\n")))
      << v.out;
  EXPECT_TRUE(lines_end_in_eol(v.out));
}

// After "--" nothing is an option, so that a file may begin with "-"; on Windows "/?" asks for
// the help as --help does, and the help names it; elsewhere "/?" is a path like any other.
TEST_F(Offline, TheEndOfOptionsAndTheSystemsHelpRequest) {
  put("-x.bmu", set_up_file);
  put("x.bmu", set_up_file);
  const std::string help = cli({"--help"}).out;
  const std::string program_help = cli({"program", "--help"}).out;
#ifdef _WIN32
  const int help_request = 0;
#else
  const int help_request = 64;
#endif
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out; // what standard output holds
  } cases[] = {
      {{"show", "--", "-x.bmu"}, 0, "-x.bmu"},
      {{"--", "show", "-x.bmu"}, 0, "-x.bmu"},
      {{"show", "x.bmu", "--"}, 0, "x.bmu"},
      {{"show", "-x.bmu"}, 64, ""},
      // A usage error after "--" is not told as JSON for a file of that name.
      {{"show", "x.bmu", "--", "--json"}, 64, ""},
      {{"show", "--", "--json"}, 4, ""},
      {{"/?"}, help_request, help_request == 0 ? help : ""},
      {{"program", "/?"}, help_request == 0 ? 0 : 4, help_request == 0 ? program_help : ""},
  };
  for (const auto &c : cases) {
    const ProcessResult r = cli(c.args);
    EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << shown(r);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << joined(c.args) << "\n" << shown(r);
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << joined(c.args);
    }
  }
  EXPECT_EQ(help.find("--help, -h, /?") != std::string::npos, help_request == 0) << help;
}

// With --json, help and version are one JSON object as well, the text in its message.
TEST_F(Offline, HelpAndVersionAreJsonToo) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"help"}, {"help", "program"}, {"--version"}}) {
    json_run(args, 0);
  }
}

TEST_F(Offline, PortsListsOnePortALine) {
#ifdef _WIN32
  // A port as its driver announces it in the system's list, so that there is one to find.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char announced[] = "COM187";
  ASSERT_EQ(RegSetValueExA(key, "\\Device\\ZaftTest187", 0, REG_SZ,
                           reinterpret_cast<const BYTE *>(announced), sizeof announced),
            ERROR_SUCCESS);
#endif
  const ProcessResult r = cli({"ports"});
  const JsonRun j = json_run({"ports"}, 0);
#ifdef _WIN32
  RegDeleteValueA(key, "\\Device\\ZaftTest187");
  RegCloseKey(key);
#endif
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(lines_end_in_eol(r.out));
  const std::vector<std::string> lines = lines_of(r.out);
#ifdef _WIN32
  EXPECT_NE(std::find(lines.begin(), lines.end(), "COM187 (\\Device\\ZaftTest187)"), lines.end())
      << r.out;
  const std::regex port("COM[1-9][0-9]* \\(.+\\)");
#else
  // A machine may have no serial port at all; each one listed must be a device.
  const std::regex port("(/dev/\\S+)( -> .*)?");
#endif
  for (const std::string &line : lines) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, port)) << line;
#ifndef _WIN32
    EXPECT_TRUE(m.size() > 1 && std::filesystem::is_character_file(m[1].str())) << line;
#endif
  }
  std::vector<std::string> listed;
  for (const Json &p : j.json["ports"].items) {
    listed.push_back(p.text);
  }
  EXPECT_EQ(listed, lines) << j.result.out;
}

TEST_F(Offline, ShowTableChecksumAndFrame) {
  put("set-up.bmu", set_up_file);
  const ProcessResult r = cli({"show", "set-up.bmu"});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(lines_end_in_eol(r.out));
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 17u) << r.out;
  EXPECT_NE(lines[0].find("set-up.bmu"), std::string::npos) << lines[0];
  lines.erase(lines.begin());
  // The window's labels, as UTF-8 bytes.
  const std::vector<std::string> table = {
      "  Startbedingung Kanal 1:   1",           "  Startbedingung Kanal 2:   0",
      "  Startbedingung Dauer:     1500",        "  Verz\xC3\xB6gerung Kanal 1:      20",
      "  Verz\xC3\xB6gerung Kanal 2:      300",  "  Dauer '0' Kanal 1:        100",
      "  Dauer '1' Kanal 1:        200",         "  Dauer '0' Kanal 2:        300",
      "  Dauer '1' Kanal 2:        65535",       "  Durchl\xC3\xA4ufe (0=endlos):    7",
      "  Bitmuster Kanal 1:        1100101",     "  Bitmuster Kanal 2:        0111",
      "  " + pruefsumme + ":                27", "  Sendedaten (54 Bytes):",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 14), table);
  std::string frame;
  for (size_t i = 14; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("    ", 0), 0u) << lines[i];
    frame += lines[i].substr(4) + " ";
  }
  std::string spaced;
  for (size_t at = 0; at < set_up_frame.size(); at += 2) {
    spaced += set_up_frame.substr(at, 2) + " ";
  }
  EXPECT_EQ(frame, spaced);

  // A long pattern is sent whole.
  put("long.bmu", replaced(set_up_file, {{"Kanal1=1100101", "Kanal1=" + std::string(254, '1')},
                                         {"Kanal2=0111", "Kanal2=011"}}));
  const Json j = json_run({"show", "long.bmu"}, 0).json;
  EXPECT_EQ(j["upload"]["fields"]["pattern_ch1"].text, std::string(254, '1'));
  EXPECT_EQ(j["upload"]["fields"]["pattern_ch2"].text, "011");
  const std::string sent = j["upload"]["frame"].text;
  EXPECT_EQ(sent.size(), 2u * (1 + 42 + 254 + 3)) << sent;
  EXPECT_EQ(sent.substr(2 + 2 * 34, 16), "FE00000003000000") << "lengths 254 and 3";
  EXPECT_EQ(sent.substr(sent.size() - 8), "01000101");
}

using SideBySide = CliTest;

TEST_F(SideBySide, OneCommandProgramsThreeDevices) {
  const Simulator sims[] = {sim, simulator("_2"), simulator("_3")};
  put("set-up.bmu", set_up_file);
  size_t before[3];
  for (int i = 0; i < 3; ++i) {
    set_faults(sims[i], "none");
    before[i] = mark(sims[i]);
  }
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sims[0].port, "--port",
                               sims[1].port, "--port", sims[2].port});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << shown(r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i], sims[i].port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                            pruefsumme + " 27). Zur\xC3\xBC" + "ckgelesen: gleich.");
    EXPECT_EQ(received_since(sims[i], before[i]), set_up_frame + "CD") << sims[i].port;
  }

  const JsonRun js = json_run({"program", "set-up.bmu", "--port", sims[2].port, "--port",
                               sims[0].port, "--port", sims[1].port},
                              0);
  const std::vector<Json> &devices = js.json["devices"].items;
  ASSERT_EQ(devices.size(), 3u) << js.result.out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(devices[i]["port"].text, sims[(i + 2) % 3].port);
    EXPECT_EQ(devices[i]["status"].text, "confirmed");
  }

  // Traced side by side, every line of bytes names its port.
  const ProcessResult t =
      cli({"program", "set-up.bmu", "--trace", "--port", sims[0].port, "--port", sims[1].port});
  EXPECT_EQ(t.exit_code, 0) << shown(t);
  for (const std::string &line : lines_of(t.err)) {
    bool named = line.rfind("  ", 0) == 0;
    for (int i = 0; i < 2; ++i) {
      named = named || line.rfind(sims[i].port + " ", 0) == 0 ||
              line.rfind("# " + sims[i].port + ": ", 0) == 0;
    }
    EXPECT_TRUE(named) << line;
  }
  EXPECT_NE(t.err.find(sims[1].port + " "), std::string::npos) << t.err;
}

TEST_F(SideBySide, EachDeviceHasItsOwnOutcome) {
  const Simulator sims[] = {sim, simulator("_2"), simulator("_3")};
  put("set-up.bmu", set_up_file);
  set_faults(sims[1], "silent");
  set_faults(sims[2], "wrong-checksum");
  size_t before[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = mark(sims[i]);
  }
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sims[0].port, "--port",
                               sims[1].port, "--port", sims[2].port, "--port", absent_port});
  for (int i = 1; i < 3; ++i) {
    set_faults(sims[i], "none");
  }
  EXPECT_EQ(r.exit_code, 3) << "the worst outcome's code\n" << shown(r);
  // The device that took the set-up is a result; the others are failures.
  EXPECT_EQ(r.out, sims[0].port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                       pruefsumme + " 27). Zur\xC3\xBC" + "ckgelesen: gleich." + eol);
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), 3u) << shown(r);
  EXPECT_EQ(lines[0], sims[1].port + ": keine Antwort vom " + geraet + ".");
  EXPECT_EQ(lines[1],
            sims[2].port + ": " + pruefsumme + " stimmt nicht: " + geraet + " 28, berechnet 27.");
  EXPECT_EQ(lines[2].rfind(absent_shown + ": " + not_opened, 0), 0u) << lines[2];
  EXPECT_EQ(received_since(sims[0], before[0]), set_up_frame + "CD");
  EXPECT_EQ(received_since(sims[1], before[1]), set_up_frame + set_up_frame + set_up_frame)
      << "asked three times";
  EXPECT_EQ(received_since(sims[2], before[2]), set_up_frame + set_up_frame + set_up_frame)
      << "a checksum that differs may be the line's: asked three times as well";
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(line_faults(sims[i]), "") << sims[i].port;
  }
}

// read and verify side by side: one run reads or compares every device, each file of read's
// folder holds its own device's set-up, and the exit code is the worst device's.
TEST_F(SideBySide, ReadAndVerifyTakeSeveralPorts) {
  const Simulator sims[] = {sim, simulator("_2"), simulator("_3")};
  put("set-up.bmu", set_up_file);
  put("other.bmu", replaced(set_up_file, "Kanal2=0111", "Kanal2=0101"));
  for (int i = 0; i < 3; ++i) {
    set_faults(sims[i], "none");
    const ProcessResult p =
        cli({"program", i == 2 ? "other.bmu" : "set-up.bmu", "--port", sims[i].port});
    ASSERT_EQ(p.exit_code, 0) << shown(p);
  }
  const std::vector<std::string> ports = {"--port",     sims[0].port, "--port",
                                          sims[1].port, "--port",     sims[2].port};
  const auto with_ports = [&](std::vector<std::string> args) {
    args.insert(args.begin() + (args[0] == "verify" ? 2 : 1), ports.begin(), ports.end());
    return args;
  };

  ASSERT_TRUE(std::filesystem::create_directory(path("stand")));
  const JsonRun read = json_run(with_ports({"read", "-o", "stand"}), 0);
  const std::vector<Json> &devices = read.json["devices"].items;
  ASSERT_EQ(devices.size(), 3u) << read.result.out;
  std::vector<std::string> files;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(sims[i].port);
    EXPECT_EQ(devices[i]["status"].text, "accepted");
    const std::string file = devices[i]["file"].text;
    const std::filesystem::path name = std::filesystem::path(file).filename();
    EXPECT_EQ(std::filesystem::path(file).parent_path().filename(), "stand") << file;
    EXPECT_EQ(name.string().find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-_"),
              std::string::npos)
        << file;
    put("held.bmu", read_bytes(path("stand/" + name.string())));
    EXPECT_EQ(json_run({"show", "held.bmu"}, 0).json["upload"]["frame"].text, held_set_up(sims[i]))
        << "the file holds its own device's set-up";
    files.push_back(name.string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "a file for each device";

  // With --json alone each device carries its set-up; without either there is nowhere to write.
  const JsonRun shown_only = json_run(with_ports({"read"}), 0);
  for (const Json &d : shown_only.json["devices"].items) {
    EXPECT_EQ(d["fields"]["pattern_ch1"].kind, Json::Kind::string) << shown_only.result.out;
    EXPECT_EQ(d["file"].kind, Json::Kind::null);
  }
  EXPECT_EQ(cli(with_ports({"read"})).exit_code, 64);
  EXPECT_EQ(cli(with_ports({"read", "-o", "stand/none.bmu"})).exit_code, 64)
      << "several devices need a folder";

  const JsonRun verify = json_run(with_ports({"verify", "set-up.bmu"}), 1);
  std::vector<std::string> statuses;
  for (const Json &d : verify.json["devices"].items) {
    statuses.push_back(d["status"].text);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"equal", "equal", "different"}));
  EXPECT_EQ(verify.json["status"].text, "different");
  ASSERT_EQ(cli({"program", "set-up.bmu", "--port", sims[2].port}).exit_code, 0);
}

// Ports whose names make the same file name: refused before anything is sent.
TEST_F(SideBySide, PortsThatNameOneFileAreRefused) {
  ASSERT_TRUE(std::filesystem::create_directory(path("stand")));
  const size_t before = mark(sim);
  const JsonRun r = json_run({"read", "--port", "a:b", "--port", "a_b", "-o", "stand"}, 64);
  EXPECT_NE(r.json["message"].text.find("a_b.bmu"), std::string::npos) << r.result.out;
  EXPECT_EQ(received_since(sim, before), "");
}

// Ports on a device server in front of the simulator.
class DeviceServerTest : public CliTest {
protected:
  // A set-up whose record holds 0xFF bytes (every negative value), as the device must get it.
  const std::string with_ff = replaced(
      set_up_file,
      {{"Dauer=1500", "Dauer=-1"}, {"Kanal1=20", "Kanal1=-256"}, {"Anzahl=7", "Anzahl=-1"}});
  std::string frame_of(const std::string &file) {
    const JsonRun shown_file = json_run({"show", file}, 0);
    return shown_file.json["upload"]["frame"].text;
  }
};

// The simulator behind a ser2net (tools/ser2net-run) whose line starts at 19200 baud for the
// Telnet port, so that only the program's RFC 2217 settings make it right (the fixture's line
// check shows that they did).
class Network : public DeviceServerTest {
protected:
  DeviceServer server = device_server();
};

TEST_F(Network, ProgramReadVerifyAndFindOverBothKinds) {
  put("ff.bmu", with_ff);
  const std::string frame = frame_of("ff.bmu");
  ASSERT_NE(frame.find("FFFF"), std::string::npos) << frame;
  for (const std::string &port : {server.rfc2217, server.raw}) {
    const size_t before = mark(sim);
    const ProcessResult p = cli({"program", "ff.bmu", "--port", port});
    EXPECT_EQ(p.exit_code, 0) << port << "\n" << shown(p);
    EXPECT_EQ(p.out.rfind(port + ": Bitmuster wurden auf das " + geraet + " geladen", 0), 0u)
        << shown(p);
    EXPECT_NE(p.out.find("ckgelesen: gleich."), std::string::npos) << shown(p);
    EXPECT_EQ(received_since(sim, before), frame + "CD") << port << ": byte for byte";

    const ProcessResult r = cli({"read", "--port", port, "-o", "back.bmu"});
    EXPECT_EQ(r.exit_code, 0) << port << "\n" << shown(r);
    const ProcessResult v = cli({"verify", "back.bmu", "--port", port});
    EXPECT_EQ(v.exit_code, 0) << port << "\n" << shown(v);
    EXPECT_EQ(frame_of("back.bmu"), frame) << port << ": the 0xFF bytes came back as sent";

    const JsonRun f = json_run({"find", "--port", port}, 0);
    EXPECT_EQ(f.json["status"].text, "found") << shown(f.result);
    ASSERT_EQ(f.json["devices"].items.size(), 1u);
    EXPECT_EQ(f.json["devices"].items[0]["port"].text, port);
  }
}

// A late reply of an earlier exchange is purged on the server (PURGE-DATA) or dropped as the
// connection opens; it never answers the next exchange. find's one read-out waits out what the
// server still passes on from before its purge; read's need not, for its answer needs a second
// read-out that agrees: the old bytes may spoil its first, never answer it.
TEST_F(Network, ALateReplyOfAnEarlierRunNeverCounts) {
  put("set-up.bmu", set_up_file);
  for (const std::string &port : {server.rfc2217, server.raw}) {
    for (const char *command : {"find", "read"}) {
      set_faults(sim, "late-once=900");
      const ProcessResult first =
          cli({"program", "set-up.bmu", "--port", port, "--retries", "0", "--no-verify"});
      EXPECT_EQ(first.exit_code, 2) << port << "\n" << shown(first);
      // The late reply lands on the line while nobody listens.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      std::vector<std::string> args = {command, "--port", port};
      if (std::string(command) == "read") {
        args.insert(args.end(), {"--retries", "0"});
      }
      const JsonRun second = json_run(args, 2);
      const std::string context = port + " " + command + "\n" + shown(second.result);
      ASSERT_EQ(second.json["devices"].items.size(), 1u) << context;
      const Json &device = second.json["devices"].items[0];
      EXPECT_EQ(device["fields"].kind, Json::Kind::null) << context;
      if (std::string(command) == "find") {
        EXPECT_EQ(device["status"].text, "no_reply") << context;
      }
      set_faults(sim, "none");
    }
  }
}

// Runs back to back, as a rig's loop makes them: ser2net lets its device go some 10 ms after a
// client's close and turns a new client away until then, which a run asks again for.
TEST_F(Network, BackToBackRunsAreNeverTurnedAwayByTheirOwnLastOne) {
  put("set-up.bmu", set_up_file);
  for (const std::string &port : {server.rfc2217, server.raw}) {
    for (int run = 0; run < 15; ++run) {
      const ProcessResult r = run % 3 == 0
                                  ? cli({"program", "set-up.bmu", "--port", port, "--retries", "0"})
                                  : cli({"read", "--port", port, "--retries", "0"});
      ASSERT_EQ(r.exit_code, 0) << port << ", run " << run << "\n" << shown(r);
    }
  }
}

// ser2net turns a second client away while one holds its device.
TEST_F(Network, ASecondClientIsTurnedAwayAsBusy) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "completion-never");
  ProcessResult holder{};
  std::thread first([&] {
    holder = cli({"program", "set-up.bmu", "--port", server.rfc2217, "--retries", "0"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const JsonRun busy = json_run({"read", "--port", server.rfc2217, "--retries", "0"}, 3);
  first.join();
  set_faults(sim, "none");
  EXPECT_EQ(busy.json["status"].text, "port_busy") << shown(busy.result);
  EXPECT_NE(busy.json["message"].text.find("Port already in use"), std::string::npos)
      << shown(busy.result);
  EXPECT_EQ(holder.exit_code, 2) << shown(holder);
  EXPECT_EQ(cli({"read", "--port", server.rfc2217}).exit_code, 0) << "free again";
}

// The same on the raw port, where nothing but the words and the close tell the busy port from a
// server that closes: several clients in turn, as the words and the close come in varying reads.
TEST_F(Network, ASecondRawClientIsTurnedAwayAsBusy) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "completion-never");
  const size_t before = mark(sim);
  ProcessResult holder{};
  std::thread first([&] {
    holder = cli({"program", "set-up.bmu", "--port", server.raw, "--retries", "0"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<JsonRun> turned_away;
  for (int i = 0; i < 3; ++i) {
    turned_away.push_back(json_run({"read", "--port", server.raw, "--retries", "0"}, 3));
  }
  first.join();
  set_faults(sim, "none");
  for (const JsonRun &busy : turned_away) {
    EXPECT_EQ(busy.json["status"].text, "port_busy") << shown(busy.result);
    EXPECT_NE(busy.json["message"].text.find("Port already in use"), std::string::npos)
        << shown(busy.result);
  }
  EXPECT_EQ(holder.exit_code, 2) << shown(holder);
  EXPECT_EQ(received_since(sim, before), set_up_frame) << "the holder's frame alone";
  EXPECT_EQ(cli({"read", "--port", server.raw}).exit_code, 0) << "free again";
}

// ser2net's plain Telnet accepter, where a raw port was meant or RFC 2217 was left out: named by
// either scheme before anything is sent, and refused at once rather than repeated.
TEST_F(Network, APlainTelnetPortIsNamedAndNothingIsSent) {
  put("set-up.bmu", set_up_file);
  const struct {
    const char *scheme;
    std::string named;
  } cases[] = {
      {"socket://", "der Server spricht Telnet; f\xC3\xBCr ihn ist rfc2217:// zu nehmen"},
      {"rfc2217://", "der Server lehnt COM-PORT-OPTION ab"},
  };
  for (const auto &c : cases) {
    const std::string port = c.scheme + server.telnet;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"read", "--port", port},
          std::vector<std::string>{"program", "set-up.bmu", "--port", port}}) {
      const size_t before = mark(sim);
      const JsonRun r = json_run(args, 3);
      const std::string context = joined(args) + "\n" + shown(r.result);
      EXPECT_EQ(r.json["status"].text, "port_not_opened") << context;
      EXPECT_NE(r.json["message"].text.find(c.named), std::string::npos) << context;
      ASSERT_EQ(r.json["devices"].items.size(), 1u) << context;
      EXPECT_EQ(attempts_of(r.json["devices"].items[0]),
                std::vector<std::string>{args[0] + " port_not_opened"})
          << context;
      EXPECT_EQ(received_since(sim, before), "") << context;
    }
  }
}

#ifndef _WIN32
// The server going away in the middle of an exchange fails the line at once: the upload waits
// for a completion mark that never comes, and would otherwise wait out its bound.
TEST_F(Network, AServerThatStopsFailsTheLine) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "completion-never");
  ProcessResult run{};
  std::thread cut([&] {
    run = cli({"program", "set-up.bmu", "--port", server.rfc2217, "--retries", "0", "--json"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto stopped = std::chrono::steady_clock::now();
  kill(server.pid, SIGTERM);
  cut.join();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
  set_faults(sim, "none");
  EXPECT_EQ(run.exit_code, 2) << shown(run);
  const std::optional<Json> j = parse_json(run.out);
  ASSERT_TRUE(j.has_value()) << shown(run);
  EXPECT_EQ((*j)["status"].text, "line_failed") << shown(run);
  EXPECT_NE((*j)["message"].text.find("Verbindung geschlossen"), std::string::npos) << shown(run);
  std::printf("the run ended %.1f ms after ser2net was stopped\n", ms);
}

// ser2net stopped once the frame has gone out: the device may hold the set-up, and the run
// says so. That the port does not open again for the repetition came after: the line failed
// (exit 2), not the port (exit 3).
TEST_F(Network, AServerThatStopsAfterTheFrameLeavesTheSetUpInDoubt) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "completion-never");
  JsonRun run{};
  std::thread cut([&] { run = json_run({"program", "set-up.bmu", "--port", server.rfc2217}, 2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(server.pid, SIGTERM);
  cut.join();
  set_faults(sim, "none");
  const std::string context = shown(run.result);
  EXPECT_EQ(run.json["status"].text, "line_failed") << context;
  ASSERT_EQ(run.json["devices"].items.size(), 1u) << context;
  EXPECT_EQ(attempts_of(run.json["devices"].items[0]),
            (std::vector<std::string>{"program line_failed", "program port_not_opened"}))
      << context;
  const std::string message = run.json["message"].text;
  EXPECT_EQ(message.rfind(server.rfc2217 + ": Leitung ausgefallen: ", 0), 0u) << context;
  for (const std::string &said :
       {std::string("Verbindung geschlossen"),
        "ganz oder zum Teil gesendet; das " + geraet + " h\xC3\xA4lt sie wom\xC3\xB6glich.",
        "Danach: " + not_opened}) {
    EXPECT_NE(message.find(said), std::string::npos) << said << "\n" << context;
  }
}
#endif

#ifndef _WIN32
// Behind a name server that never answers (tests/net/silent-names-run): whatever the command and
// however many names, every port's lookup, connect and set-up end within the one --net-timeout,
// and the message says so. The names are looked up side by side and once: the lookup that tells
// whether two names are one device is the connect's too. Far within three bounds, since that is
// the point; one after another, four names took nine.
using SilentNames = CliTest;

TEST_F(SilentNames, EveryPortEndsWithinTheOneBound) {
  put("set-up.bmu", set_up_file);
  constexpr int32_t bound_ms = 1000;
  const auto names = [](int n) {
    std::vector<std::string> args;
    for (int i = 1; i <= n; ++i) {
      args.insert(args.end(), {"--port", (i % 2 == 0 ? "socket://silent-" : "rfc2217://silent-") +
                                             std::to_string(i) + ".zaft.example:2000"});
    }
    return args;
  };
  const struct {
    std::vector<std::string> command;
    int names;
  } cases[] = {
      {{"read"}, 1},
      {{"find"}, 1},
      {{"find"}, 4},
      {{"program", "set-up.bmu"}, 2},
      {{"read", "-o", "."}, 4},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.command;
    for (const std::string &a : names(c.names)) {
      args.push_back(a);
    }
    args.insert(args.end(), {"--net-timeout", std::to_string(bound_ms)});
    const auto began = std::chrono::steady_clock::now();
    const ProcessResult r = cli(args);
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string context = joined(args) + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, 3) << context;
    const std::vector<std::string> messages = message_lines(r.err);
    for (int i = 1; i <= c.names; ++i) {
      const std::string said = "Rechnername silent-" + std::to_string(i) +
                               ".zaft.example innerhalb von 1000 ms nicht aufgel\xC3\xB6st";
      EXPECT_TRUE(
          std::any_of(messages.begin(), messages.end(),
                      [&](const std::string &m) { return m.find(said) != std::string::npos; }))
          << said << "\n"
          << context;
    }
    EXPECT_LT(took, std::chrono::milliseconds(3 * bound_ms)) << context;
  }
}

// Many ports side by side, each a connection that stays open through a read without an answer:
// the run raises its limit of open files when the limit is lower than they need, and a port that
// still gets no descriptor, its hard limit reached, says so.
using ManyPorts = CliTest;

TEST_F(ManyPorts, TheRunMakesRoomForItsConnectionsOrSaysWhyNot) {
  // Listeners that never accept: the system takes each connection in all the same, and nothing
  // answers on it.
  std::vector<int> listeners;
  std::vector<std::string> args = {"read", "-o", folder.path.string(), "--retries", "0"};
  for (int i = 0; i < 100; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), size), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    listeners.push_back(fd);
    args.insert(args.end(), {"--port", "socket://127.0.0.1:" + std::to_string(ntohs(a.sin_port))});
  }
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1000) {
    GTEST_SKIP() << "a hard limit of open files below 1000";
  }
  const std::string no_descriptor = "das Programm hat so viele Dateien offen, wie das System "
                                    "erlaubt (40, ulimit -n)";
  for (const bool hard_too : {false, true}) {
    std::vector<std::string> limited = {
        "-c", std::string("ulimit ") + (hard_too ? "" : "-S ") + "-n 40 && exec \"$0\" \"$@\"",
        cli_program()};
    limited.insert(limited.end(), args.begin(), args.end());
    const ProcessResult r = run_process("/bin/sh", limited, folder.path.string());
    const std::vector<std::string> messages = message_lines(r.err);
    const auto without = std::count_if(messages.begin(), messages.end(), [&](const std::string &m) {
      return m.find(no_descriptor) != std::string::npos;
    });
    if (hard_too) {
      EXPECT_EQ(r.exit_code, 3) << shown(r);
      EXPECT_GT(without, 0) << shown(r);
    } else {
      EXPECT_EQ(r.exit_code, 2) << "every port asked, none answered\n" << shown(r);
      EXPECT_EQ(without, 0) << shown(r);
    }
  }
  for (const int fd : listeners) {
    close(fd);
  }
}
#endif

// socat as a one-shot forwarder straight to the device (tests/net/socat-run): it serves one
// connection, so a program and its read-back must share it.
using OneShot = DeviceServerTest;

TEST_F(OneShot, ProgramAndItsReadBackShareTheOneConnection) {
  put("set-up.bmu", set_up_file);
  const size_t before = mark(sim);
  const JsonRun p =
      json_run({"program", "set-up.bmu", "--port", "socket://" + socat_forwarder()}, 0);
  ASSERT_EQ(p.json["devices"].items.size(), 1u) << shown(p.result);
  EXPECT_EQ(attempts_of(p.json["devices"].items[0]),
            (std::vector<std::string>{"program confirmed", "read-back accepted"}))
      << shown(p.result);
  EXPECT_EQ(received_since(sim, before), set_up_frame + "CD");
  EXPECT_EQ(line_faults(sim), "") << "socat set the line as the device needs it";
}

// Through a relay that holds each direction back by 250 ms, as a tunnel to a far server: the
// connect ends at the relay at once. Over RFC 2217 the negotiation shows the path's round trip;
// over a raw port nothing does, and a late reply teaches it unless the user states it.
using SlowPath = DeviceServerTest;

TEST_F(SlowPath, Rfc2217TakesTheRoundTripFromTheNegotiation) {
  put("set-up.bmu", set_up_file);
  const size_t before = mark(sim);
  const JsonRun p =
      json_run({"program", "set-up.bmu", "--port", "rfc2217://" + relay(), "--retries", "0"}, 0);
  EXPECT_EQ(p.json["status"].text, "confirmed") << shown(p.result);
  EXPECT_EQ(received_since(sim, before), set_up_frame + "CD") << "once, read back once";
}

TEST_F(SlowPath, ARawPortLearnsTheRoundTripOrTakesTheOneTheUserStates) {
  put("set-up.bmu", set_up_file);
  const std::string port = "socket://" + relay();
  const JsonRun unstated =
      json_run({"program", "set-up.bmu", "--port", port, "--retries", "0", "--no-verify"}, 2);
  EXPECT_EQ(unstated.json["status"].text, "no_reply")
      << "the reply came after the deadline of a near server: " << shown(unstated.result);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the late reply passes
  // A reply that came after the window teaches the path's round trip: the repetition waits for
  // it, and the read-back on the same connection too.
  const JsonRun learnt = json_run({"program", "set-up.bmu", "--port", port}, 0);
  ASSERT_EQ(learnt.json["devices"].items.size(), 1u) << shown(learnt.result);
  EXPECT_EQ(
      attempts_of(learnt.json["devices"].items[0]),
      (std::vector<std::string>{"program no_reply", "program confirmed", "read-back accepted"}))
      << shown(learnt.result);
  const size_t before = mark(sim);
  const JsonRun stated = json_run(
      {"program", "set-up.bmu", "--port", port, "--retries", "0", "--net-latency", "800"}, 0);
  EXPECT_EQ(stated.json["status"].text, "confirmed") << shown(stated.result);
  EXPECT_EQ(received_since(sim, before), set_up_frame + "CD");
}

// Through a relay whose delay varies, 300 ms each way give or take 150: a long reply comes in
// stretches with pauses between them that a steady path would not have. The runs allow for the
// variation they see (the set-up's two round trips, a reply's rest that came after its quiet),
// and what they report is true: the device is read as it was programmed.
class Jitter : public DeviceServerTest {
protected:
  void program_then_read(const std::string &port) {
    std::string bits1(254, '1'), bits2;
    for (int i = 0; i < 127; ++i) {
      bits2 += "10";
    }
    put("long.bmu", replaced(set_up_file, {{"Kanal1=1100101", "Kanal1=" + bits1},
                                           {"Kanal2=0111", "Kanal2=" + bits2}}));
    const std::string frame = frame_of("long.bmu");
    const JsonRun p = json_run({"program", "long.bmu", "--port", port, "--retries", "4"}, 0);
    EXPECT_EQ(held_set_up(sim), frame) << shown(p.result);
    for (int run = 0; run < 3; ++run) {
      std::remove(path("back.bmu").c_str());
      const JsonRun r = json_run({"read", "--port", port, "-o", "back.bmu", "--retries", "4"}, 0);
      EXPECT_EQ(frame_of("back.bmu"), frame) << shown(r.result);
    }
  }
};

TEST_F(Jitter, Rfc2217ReadsALongReplyWhole) { program_then_read("rfc2217://" + relay()); }

TEST_F(Jitter, ARawPortReadsALongReplyWhole) { program_then_read("socket://" + relay()); }

// A ser2net whose device cannot be opened says so to each client and closes, at once or after
// its part of the negotiation: whichever way the end shows, its words are the message, over
// either scheme.
using MissingDevice = Network;

TEST_F(MissingDevice, TheServersWordsAreTheMessage) {
  put("set-up.bmu", set_up_file);
  for (const std::string &port : {server.rfc2217, server.raw}) {
    for (int run = 0; run < 5; ++run) {
      const JsonRun r =
          json_run(run % 2 == 0 ? std::vector<std::string>{"read", "--port", port}
                                : std::vector<std::string>{"program", "set-up.bmu", "--port", port},
                   3);
      const std::string context = port + ", run " + std::to_string(run) + "\n" + shown(r.result);
      EXPECT_EQ(r.json["status"].text, "port_not_opened") << context;
      EXPECT_NE(r.json["message"].text.find("vor dem Austausch geschlossen (\"Device open failure"),
                std::string::npos)
          << context;
    }
  }
}

// Through a relay that holds each direction back by 600 ms: a run's close reaches ser2net 600 ms
// after the run ended, and the next run's connection, which the relay makes at once, finds the
// device still held. The next run asks again for as long as the close can take, the path's round
// trip, as the user states it here.
using FarPath = DeviceServerTest;

TEST_F(FarPath, BackToBackRunsAreAskedAgainForAsLongAsTheCloseTakes) {
  const std::string port = "rfc2217://" + relay();
  for (int run = 0; run < 3; ++run) {
    const ProcessResult r = cli({"read", "--port", port, "--retries", "0", "--net-latency", "1200",
                                 "--net-timeout", "10000"});
    EXPECT_EQ(r.exit_code, 0) << "run " << run << "\n" << shown(r);
  }
}

// pyserial's own RFC 2217 server side (tests/net/pyserial_server.py), as users run it: it offers
// ECHO, never answers SET-CONTROL 14, serves one client at a time and starts each at 19200 baud.
class Pyserial : public DeviceServerTest {
protected:
  const std::string server = pyserial_server();
};

TEST_F(Pyserial, ProgramReadAndVerify) {
  put("ff.bmu", with_ff);
  const std::string frame = frame_of("ff.bmu");
  size_t before = mark(sim);
  const JsonRun p = json_run({"program", "ff.bmu", "--port", server}, 0);
  EXPECT_EQ(p.json["status"].text, "confirmed") << shown(p.result);
  ASSERT_EQ(p.json["devices"].items.size(), 1u) << shown(p.result);
  EXPECT_EQ(attempts_of(p.json["devices"].items[0]),
            (std::vector<std::string>{"program confirmed", "read-back accepted"}))
      << "each at its first attempt: " << shown(p.result);
  EXPECT_EQ(received_since(sim, before), frame + "CD") << "byte for byte";

  before = mark(sim);
  const ProcessResult r = cli({"read", "--port", server, "-o", "back.bmu"});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(received_since(sim, before), "CDCD");
  EXPECT_EQ(frame_of("back.bmu"), frame) << "the 0xFF bytes came back as sent";

  before = mark(sim);
  const ProcessResult v = cli({"verify", "back.bmu", "--port", server});
  EXPECT_EQ(v.exit_code, 0) << shown(v);
  EXPECT_EQ(received_since(sim, before), "CDCD");
}

// The server takes a second connection in but does not answer it while the first holds the
// device: the second run is told within its bound and sends nothing; then the server is free.
TEST_F(Pyserial, ASecondClientIsLeftUnansweredWhileOneHoldsTheDevice) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "completion-never");
  ProcessResult holder{};
  std::thread first([&] {
    holder = cli({"program", "set-up.bmu", "--port", server, "--retries", "0"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const size_t before = mark(sim);
  const JsonRun second =
      json_run({"read", "--port", server, "--retries", "0", "--net-timeout", "500"}, 3);
  const std::string sent_meanwhile = received_since(sim, before);
  first.join();
  set_faults(sim, "none");
  EXPECT_EQ(second.json["status"].text, "port_not_opened") << shown(second.result);
  EXPECT_NE(second.json["message"].text.find("beantwortet die Telnet-Verhandlung nicht"),
            std::string::npos)
      << shown(second.result);
  EXPECT_EQ(sent_meanwhile, "");
  EXPECT_EQ(holder.exit_code, 2) << shown(holder);
  EXPECT_EQ(cli({"read", "--port", server}).exit_code, 0) << "free again";
}

// Telnet servers that misbehave (tests/net/telnet_peer.py): each is named, within the bound.
using Peers = CliTest;

TEST_F(Peers, EachMisbehaviourIsNamed) {
  const struct {
    const char *mode;
    int code;
    const char *status;
    std::vector<std::string> named;
  } cases[] = {
      {"endless-sb-later", 2, "line_failed", {"Unterverhandlung", "64 Bytes"}},
      {"never-confirm", 3, "port_not_opened", {"Baudrate nicht best\xC3\xA4tigt", "500 ms"}},
      {"refuse-com-port", 3, "port_not_opened", {"COM-PORT-OPTION"}},
      {"refuse-binary", 3, "port_not_opened", {"BINARY"}},
      {"wrong-baud", 3, "port_not_opened", {"19200 Baud statt 9600"}},
      {"endless-sb", 3, "port_not_opened", {"Unterverhandlung", "64 Bytes"}},
      {"close-at-once", 3, "port_not_opened", {"vor dem Austausch geschlossen"}},
      {"busy", 3, "port_busy", {"Port already in use"}},
      {"not-telnet", 3, "port_not_opened", {"kein Telnet"}},
      {"silent", 3, "port_not_opened", {"Telnet-Verhandlung nicht", "500 ms"}},
      // A server that would echo must not be let: no reply, not the frame taken for one.
      {"offer-echo", 2, "no_reply", {"keine Antwort"}},
      {"good", 2, "no_reply", {"keine Antwort"}},
      // Floods that hold no data: a run cannot be held in them past its bound.
      {"flood", 2, "no_reply", {"keine Antwort"}},
      {"flood-before", 3, "port_not_opened", {"kein Telnet"}},
      // Its words came before the reset that refused the next write: they say why.
      {"say-and-reset",
       3,
       "port_not_opened",
       {"vor dem Austausch geschlossen (\"Device open failure: Value or file not found\")"}},
  };
  const char *dir = std::getenv("ZAFT_PEER_DIR");
  ASSERT_NE(dir, nullptr) << "run through tests/net/telnet_peer.py --dir";
  for (const auto &c : cases) {
    const std::string port = telnet_peer(c.mode);
    const JsonRun r =
        json_run({"read", "--port", port, "--net-timeout", "500", "--retries", "0"}, c.code);
    const std::string context = std::string(c.mode) + "\n" + shown(r.result);
    EXPECT_EQ(r.json["status"].text, c.status) << context;
    for (const std::string &name : c.named) {
      EXPECT_NE(r.json["message"].text.find(name), std::string::npos) << name << ": " << context;
    }
  }
  // A line error that the server reports is shown in the trace, and a reply that came with it
  // does not count, though it is whole and its checksum right: read again.
  const ProcessResult traced = cli({"read", "--port", telnet_peer("line-error"), "--retries", "0",
                                    "--trace", "--net-timeout", "500"});
  EXPECT_EQ(traced.exit_code, 2) << shown(traced);
  EXPECT_NE(traced.err.find("-- der Server meldet auf der Leitung: Rahmenfehler"),
            std::string::npos)
      << shown(traced);
  const JsonRun errors =
      json_run({"read", "--port", telnet_peer("line-error"), "--retries", "1"}, 2);
  EXPECT_EQ(errors.json["status"].text, "line_error") << shown(errors.result);
  ASSERT_EQ(errors.json["devices"].items.size(), 1u);
  EXPECT_EQ(attempts_of(errors.json["devices"].items[0]),
            (std::vector<std::string>{"read line_error", "read line_error"}));
  const std::string echo_log = read_bytes(local_path(std::string(dir) + "/offer-echo.log"));
  EXPECT_NE(echo_log.find("client DONT ECHO"), std::string::npos) << echo_log;
  EXPECT_EQ(echo_log.find("client DO ECHO"), std::string::npos) << echo_log;
}

// A server that never stops sending, from the start or once the exchange has begun, holds an
// upload no longer than its bounds, each repetition included; the harness kills a run that hangs.
TEST_F(Peers, AFloodHoldsNoRunThroughItsRepetitions) {
  const char *dir = std::getenv("ZAFT_PEER_DIR");
  ASSERT_NE(dir, nullptr) << "run through tests/net/telnet_peer.py --dir";
  put("set-up.bmu", set_up_file);
  const struct {
    const char *mode;
    int code;
    const char *status;
    std::vector<std::string> attempts;
    const char *flooded; // the peer's note that it flooded
  } cases[] = {
      {"flood",
       2,
       "no_reply",
       {"program no_reply", "program no_reply", "program no_reply"},
       "server IAC NOP without end"},
      {"flood-before",
       3,
       "port_not_opened",
       {"program port_not_opened"},
       "server data without end"},
  };
  for (const auto &c : cases) {
    const JsonRun r = json_run(
        {"program", "set-up.bmu", "--port", telnet_peer(c.mode), "--net-timeout", "500"}, c.code);
    const std::string context = std::string(c.mode) + "\n" + shown(r.result);
    EXPECT_EQ(r.json["status"].text, c.status) << context;
    ASSERT_EQ(r.json["devices"].items.size(), 1u) << context;
    EXPECT_EQ(attempts_of(r.json["devices"].items[0]), c.attempts) << context;
    const std::string log = read_bytes(local_path(std::string(dir) + "/" + c.mode + ".log"));
    EXPECT_NE(log.find(c.flooded), std::string::npos) << log;
  }
}

// A raw port that sends without end from the start holds no run.
TEST_F(Peers, AFloodOnARawPortHoldsNoRun) {
  const std::string port =
      "socket://" + text_replace(telnet_peer("flood-before"), "rfc2217://", "");
  const ProcessResult r =
      cli({"read", "--port", port, "--net-timeout", "500", "--retries", "0", "--json"});
  // What it ends with depends on where the junk is cut; that it ends, and how, is the point.
  EXPECT_NE(r.exit_code, -1) << "killed by the harness: " << shown(r);
  EXPECT_NE(r.exit_code, 0) << shown(r);
  const std::optional<Json> j = parse_json(r.out);
  ASSERT_TRUE(j.has_value()) << "ended without its report: " << shown(r);
  EXPECT_EQ((*j)["exit_code"].number, r.exit_code) << shown(r);
}

// A raw port on a noisy line passes on bytes without end, among them a checksum text that no
// device sends: that is no refusal of the upload (exit 1), but no answer (exit 2).
TEST_F(Peers, NoiseWithAChecksumInItRefusesNoUpload) {
  put("set-up.bmu", set_up_file);
  const std::string port =
      "socket://" + text_replace(telnet_peer("noisy-checksum"), "rfc2217://", "");
  const JsonRun r = json_run(
      {"program", "set-up.bmu", "--port", port, "--net-timeout", "500", "--retries", "0"}, 2);
  const std::string context = shown(r.result);
  EXPECT_EQ(r.json["status"].text, "garbled_reply") << context;
  ASSERT_EQ(r.json["devices"].items.size(), 1u) << context;
  EXPECT_EQ(attempts_of(r.json["devices"].items[0]),
            std::vector<std::string>{"program garbled_reply"})
      << context;
}

// What a run checks, shows and sends comes from one reading of its pattern file.
using Snapshot = CliTest;

#ifndef _WIN32
// A program by name, as execv takes it: in the first of PATH's folders that holds it; "" if none.
std::string on_path(const std::string &name) {
  const char *folders = std::getenv("PATH");
  for (const std::string &folder : lines_of(text_replace(folders ? folders : "", ":", "\n"))) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// How often strace's log shows a file of that name opened (open, openat, openat2).
int opens_of(const std::string &log, const std::string &name) {
  static const std::regex open_call(R"re(\bopen(?:at2?)?\((?:[^,"]*, )?"([^"]*)")re");
  int n = 0;
  for (const std::string &line : lines_of(log)) {
    std::smatch m;
    if (std::regex_search(line, m, open_call) &&
        std::filesystem::path(m[1].str()).filename() == name) {
      ++n;
    }
  }
  return n;
}

TEST_F(Snapshot, ARunOpensItsPatternFileOnce) {
  const std::string strace = on_path("strace");
  ASSERT_NE(strace, "") << "strace is missing (tools/install-deps installs it)";
  // LeakSanitizer does not run under a tracer.
  const char *asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      "ASAN_OPTIONS=" +
      std::string(asan != nullptr && *asan != '\0' ? asan + std::string(":") : "") +
      "detect_leaks=0";
  put("set-up.bmu", set_up_file);
  put("wraps.bmu", replaced(set_up_file, "Anzahl=7", "Anzahl=4294967296"));
  const struct {
    std::vector<std::string> args;
    int code;
  } runs[] = {
      {{"program", "set-up.bmu", "--port", sim.port}, 0},
      {{"verify", "set-up.bmu", "--port", sim.port}, 0},
      {{"show", "set-up.bmu"}, 0},
      {{"program", "wraps.bmu", "--port", sim.port}, 4},
  };
  for (const auto &run : runs) {
    const std::string log = path("strace.log");
    std::vector<std::string> traced = {"-f",         "-qq", "-e", "trace=open,openat,openat2",
                                       "-o",         log,   "-E", asan_options,
                                       cli_program()};
    traced.insert(traced.end(), run.args.begin(), run.args.end());
    const ProcessResult r = run_process(strace, traced, folder.path.string());
    const std::string context = joined(run.args) + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, run.code) << context;
    const std::string name = run.args[1];
    EXPECT_EQ(opens_of(read_bytes(log), name), 1) << context << "--- strace:\n" << read_bytes(log);
  }
}
#endif

// The file is saved again and again, by turns with a value that is a finding and without, while
// runs read it: each run sends and shows the content that it checked, never values of one save
// checked and those of another sent.
TEST_F(Snapshot, WhatIsSentIsWhatWasChecked) {
  const std::string flawed = replaced(set_up_file, "Anzahl=7", "Anzahl=9x");
  put("nine.bmu", replaced(set_up_file, "Anzahl=7", "Anzahl=9"));
  const std::string flawed_frame = json_run({"show", "nine.bmu"}, 0).json["upload"]["frame"].text;
  ASSERT_NE(flawed_frame, set_up_frame);
  put("set-up.bmu", set_up_file);
  std::atomic<bool> stop{false};
  std::thread saver([&] {
    for (bool with_finding = true; !stop; with_finding = !with_finding) {
      replace_bytes(path("set-up.bmu"), with_finding ? flawed : set_up_file);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int i = 0; i < 8; ++i) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"show", "set-up.bmu", "--json"},
          std::vector<std::string>{"program", "set-up.bmu", "--port", sim.port, "--no-verify",
                                   "--json"}}) {
      const size_t before = mark(sim);
      const ProcessResult r = cli(args);
      const std::string context = joined(args) + "\n" + shown(r);
      // No ASSERT here: the saver must be stopped before the test ends.
      const Json j = parse_json(r.out).value_or(Json{});
      const std::vector<Json> &findings = j["findings"].items;
      const bool sent = args[0] == "program";
#ifdef _WIN32
      // There a save at the very moment of the opening can make it fail: nothing is then read.
      if (j["status"].text == "file_error") {
        EXPECT_EQ(j["upload"].kind, Json::Kind::null) << context;
        EXPECT_EQ(received_since(sim, before), "") << context;
        continue;
      }
#endif
      if (r.exit_code == 0) {
        EXPECT_TRUE(findings.empty()) << context;
        EXPECT_EQ(j["upload"]["frame"].text, set_up_frame) << context;
        EXPECT_EQ(received_since(sim, before), sent ? set_up_frame : "") << context;
      } else {
        EXPECT_EQ(r.exit_code, 4) << context;
        EXPECT_EQ(findings.size(), 1u) << context;
        for (const Json &f : findings) {
          EXPECT_EQ(f["text"].text, "9x") << context;
          EXPECT_EQ(f["window_sends"].text, "9") << context;
        }
        EXPECT_EQ(j["upload"]["frame"].text, flawed_frame) << context;
        EXPECT_EQ(received_since(sim, before), "") << context;
      }
    }
  }
  stop = true;
  saver.join();
}

} // namespace

// A line that flips bits in both directions (the simulator's flip=P, seeded): whatever a run
// reports is checked against the set-up the simulator holds. A run may fail on such a line; it
// may not say what is not so. Two set-ups: the device's own and one that differs from it in a
// single pattern bit, the difference one flipped bit could hide.
using Noise = CliTest;

TEST_F(Noise, WhatARunReportsOnANoisyLineIsTrue) {
  put("own.bmu", set_up_file);
  put("one-bit.bmu", replaced(set_up_file, "Kanal2=0111", "Kanal2=0101"));
  const std::string own = json_run({"show", "own.bmu"}, 0).json["upload"]["frame"].text;
  const std::string one_bit = json_run({"show", "one-bit.bmu"}, 0).json["upload"]["frame"].text;
  ASSERT_NE(own, one_bit);
  // Programs own.bmu until the simulator holds it. A run on a noisy line may leave the device
  // inside a frame whose corrupted length field asks for more bytes than came; it looks at its
  // list only between frames, so it takes the clean-up's frames, still under the run's noise, as
  // the rest of that one while each comes within its 1 s frame stall of the last byte, and the
  // clean-up's own repetitions come about that often. After a pause longer than the stall it
  // has dropped any frame and listens as the list says.
  const auto put_back = [&] {
    constexpr int32_t tries = 5;
    constexpr std::chrono::milliseconds longer_than_a_frame_stall{1500};
    ProcessResult r{};
    for (int32_t i = 0; i < tries; ++i) {
      if (i > 0) {
        std::this_thread::sleep_for(longer_than_a_frame_stall);
      }
      r = cli({"program", "own.bmu", "--port", sim.port});
      if (r.exit_code == 0 && held_set_up(sim) == own) {
        break;
      }
    }
    ASSERT_EQ(r.exit_code, 0) << "the device is not put back: " << shown(r);
    ASSERT_EQ(held_set_up(sim), own) << "the device is not put back: " << shown(r);
  };
  struct Run {
    std::vector<std::string> args;
    int successes = 0;
  };
  Run runs[] = {{{"program", "own.bmu"}},
                {{"program", "one-bit.bmu"}},
                {{"read", "-o", "read.bmu"}},
                {{"verify", "own.bmu"}},
                {{"verify", "one-bit.bmu"}}};
  const char *rates[] = {"0.003", "0.01", "0.03"};
  for (const char *rate : rates) {
    for (int seed = 1; seed <= 2; ++seed) {
      for (Run &run : runs) {
        const std::string faults = std::string("flip=") + rate + " seed=" + std::to_string(seed);
        std::remove(path("read.bmu").c_str());
        set_faults(sim, faults);
        std::vector<std::string> args = run.args;
        args.insert(args.end(), {"--port", sim.port, "--retries", "4", "--json"});
        const ProcessResult r = cli(args);
        set_faults(sim, "none");
        const std::string held = held_set_up(sim);
        const std::string context = joined(args) + " with " + faults + "\n" + shown(r);
        const std::optional<Json> j = parse_json(r.out);
        ASSERT_TRUE(j.has_value()) << context;
        const std::string status = (*j)["status"].text;
        const std::string &command = args[0];
        // An answer: done, or for verify a difference it is sure of.
        if (r.exit_code == 0 || status == "different") {
          ++run.successes;
        }
        if (command == "program" && r.exit_code == 0) {
          EXPECT_EQ(held, args[1] == "own.bmu" ? own : one_bit) << context;
        }
        if (command == "read") {
          if (r.exit_code == 0) {
            put("held.bmu", read_bytes(path("read.bmu")));
            EXPECT_EQ(json_run({"show", "held.bmu"}, 0).json["upload"]["frame"].text, held)
                << context << ": the file holds the device's set-up";
          } else {
            EXPECT_FALSE(std::filesystem::exists(path("read.bmu"))) << context << ": no file";
          }
        }
        if (command == "verify" && (status == "equal" || status == "different")) {
          const std::string file = args[1] == "own.bmu" ? own : one_bit;
          EXPECT_EQ(status == "equal", held == file) << context;
        }
        if (status == "different" && command == "program") {
          EXPECT_NE(held, args[1] == "own.bmu" ? own : one_bit) << context;
        }
        // Whatever a run did, the device is put back for the next one.
        if (held != own) {
          ASSERT_NO_FATAL_FAILURE(put_back());
        }
      }
    }
  }
  // The line lets runs through to an answer: the rule is not "fail whenever in doubt".
  for (const Run &run : runs) {
    EXPECT_GT(run.successes, 0) << joined(run.args);
  }
}

// Two read-outs, each whole and with its checksum right, that differ: neither counts. The first
// reply comes late, and while it is on its way the device is told to answer the second request
// with another set-up's reply.
TEST_F(Noise, TwoRepliesThatDisagreeAreNoAnswer) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  put("other.bmu", replaced(set_up_file, "Kanal2=0111", "Kanal2=0101"));
  const Json other = json_run({"show", "other.bmu"}, 0).json["upload"];
  std::string checksum_digits;
  for (const char c : std::to_string(static_cast<int32_t>(other["checksum"].number))) {
    checksum_digits += hex(std::string(1, c));
  }
  const std::string other_reply = other["frame"].text + "CA" + checksum_digits + "CB";
  set_faults(sim, "delay=300");
  const size_t before = mark(sim);
  JsonRun run{};
  std::thread reader([&] {
    run = json_run({"read", "--port", sim.port, "--retries", "0", "-o", "read.bmu"}, 2);
  });
  for (int i = 0; i < 200 && received_since(sim, before).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  set_faults(sim, "reply=" + other_reply);
  reader.join();
  set_faults(sim, "none");
  const std::string context = shown(run.result);
  EXPECT_EQ(run.json["status"].text, "replies_disagree") << context;
  ASSERT_EQ(run.json["devices"].items.size(), 1u) << context;
  EXPECT_EQ(attempts_of(run.json["devices"].items[0]),
            (std::vector<std::string>{"read accepted", "read accepted"}))
      << context;
  EXPECT_NE(run.json["message"].text.find("stimmen nicht"), std::string::npos) << context;
  EXPECT_FALSE(std::filesystem::exists(path("read.bmu"))) << "no file: " << context;
  EXPECT_EQ(received_since(sim, before), "CDCD") << context;
}

// Every outcome in the user's language. tests/cli/in-languages runs this group once for each
// language with the locale of that run, the first German and its answers the reference: under
// Wine every process of a run shares the display language, which Wine takes from the locale. An
// English run must leave no German word and answer with the reference's exit codes and JSON
// (the same keys, status words and codes); only the messages and the findings' and differences'
// words differ. A run whose locale names no language must answer as the German one, byte for
// byte.
namespace {

// The members of the JSON whose text is in the user's language.
bool worded(const std::string &name) {
  return name == "message" || name == "problem" || name == "window_sends" || name == "label";
}

// The JSON without its words: what a script reads, the same in every language.
std::string skeleton(const Json &j) {
  switch (j.kind) {
  case Json::Kind::null:
    return "null";
  case Json::Kind::boolean:
    return j.boolean ? "true" : "false";
  case Json::Kind::number:
    return std::to_string(static_cast<int64_t>(j.number));
  case Json::Kind::string:
    return "\"" + j.text + "\"";
  case Json::Kind::array: {
    std::string text = "[";
    for (const Json &item : j.items) {
      text += skeleton(item) + ",";
    }
    return text + "]";
  }
  case Json::Kind::object: {
    std::string text = "{";
    for (const auto &[name, value] : j.members) {
      text += name + ":" + (worded(name) ? std::string("(words)") : skeleton(value)) + ",";
    }
    return text + "}";
  }
  }
  return "";
}

void collect_words(const Json &j, std::string &words) {
  for (const Json &item : j.items) {
    collect_words(item, words);
  }
  for (const auto &[name, value] : j.members) {
    if (worded(name) && value.kind == Json::Kind::string) {
      words += value.text + "\n";
    }
    collect_words(value, words);
  }
}

// The German left in a text: an umlaut or a word no English text holds. The file format's own
// names ("[Durchlaeufe] Anzahl", "[Kommunikation] COM") are passed over.
std::vector<std::string> german_in(const std::string &text) {
  static const std::vector<std::string> words = {"der",        "die",           "das",
                                                 "den",        "dem",           "des",
                                                 "und",        "oder",          "nicht",
                                                 "kein",       "keine",         "keiner",
                                                 "ist",        "sind",          "wird",
                                                 "wurde",      "wurden",        "mit",
                                                 "von",        "bei",           "auf",
                                                 "aus",        "nach",          "zur",
                                                 "zum",        "ein",           "eine",
                                                 "einen",      "Datei",         "Antwort",
                                                 "Leitung",    "Aufruf",        "Befehl",
                                                 "Fehler",     "Wert",          "Werte",
                                                 "Fenster",    "sendet",        "gefunden",
                                                 "Versuch",    "Bitmuster",     "Einstellung",
                                                 "Ordner",     "Zeichen",       "Daten",
                                                 "Sendedaten", "Feld",          "Felder",
                                                 "Optionen",   "Beispiele",     "Hilfe",
                                                 "Dauer",      "Kanal",         "Baud",
                                                 "Bytes",      "Schnittstelle", "Schnittstellen",
                                                 "endlos",     "leer",          "leeres",
                                                 "fehlt",      "weder",         "noch",
                                                 "hat",        "nur",           "liest",
                                                 "ersten",     "ganze",         "Zahl",
                                                 "gleich",     "abgewiesen",    "belegt",
                                                 "ausgefallen"};
  std::vector<std::string> found;
  for (const std::string umlaut :
       {"\xC3\xA4", "\xC3\xB6", "\xC3\xBC", "\xC3\x9F", "\xC3\x84", "\xC3\x96", "\xC3\x9C"}) {
    if (text.find(umlaut) != std::string::npos) {
      found.push_back(umlaut);
    }
  }
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  bool key_next = false; // the key after a section's name
  for (size_t at = 0; at < text.size();) {
    if (!letter(text[at])) {
      key_next = key_next && text[at] == ' ';
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && letter(text[end])) {
      ++end;
    }
    const std::string word = text.substr(at, end - at);
    const bool section = at > 0 && text[at - 1] == '[' && end < text.size() && text[end] == ']';
    if (!section && !key_next && std::find(words.begin(), words.end(), word) != words.end()) {
      found.push_back(word);
    }
    key_next = section;
    at = end + (section ? 1 : 0);
  }
  return found;
}

// What differs from run to run whatever the language: the bytes of a trace (their times, and how
// they came in), and the test's folder (as given and escaped in JSON).
std::string as_any_run(std::string text, const std::string &folder) {
  std::string escaped;
  for (const char c : folder) {
    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  for (const std::string &name : {escaped, folder}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), "(folder)");
    }
  }
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find(" ms >> ") == std::string::npos && line.find(" ms << ") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// What a run said, as the reference records it: one line a case, its parts in hex.
struct Said {
  int code = 0;
  int json_code = 0;
  std::string skeleton, out, err, json;
};

std::string record_line(const std::string &name, const Said &s) {
  return name + " " + std::to_string(s.code) + " " + std::to_string(s.json_code) + " " +
         hex(s.skeleton) + " " + hex(s.out) + " " + hex(s.err) + " " + hex(s.json) + "\n";
}

std::string unhex(const std::string &digits) {
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::optional<Said> recorded(const std::string &record, const std::string &name) {
  for (const std::string &line : lines_of(record)) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= line.size();) {
      const size_t end = std::min(line.find(' ', at), line.size());
      parts.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (parts.size() == 7 && parts[0] == name) {
      return Said{std::stoi(parts[1]), std::stoi(parts[2]), unhex(parts[3]),
                  unhex(parts[4]),     unhex(parts[5]),     unhex(parts[6])};
    }
  }
  return std::nullopt;
}

} // namespace

using Languages = CliTest;

TEST_F(Languages, EachOutcomeInTheUsersLanguage) {
  const char *pass = std::getenv("ZAFT_LANGUAGE_PASS");
  const char *record_file = std::getenv("ZAFT_LANGUAGE_RECORD");
  if (pass == nullptr || record_file == nullptr) {
    GTEST_SKIP() << "run through tests/cli/in-languages (ctest does)";
  }
  const std::string mode = pass;
  const std::string record = local_path(record_file);
  ASSERT_TRUE(mode == "reference" || mode == "english" || mode == "german") << mode;
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  put("other.bmu", replaced(set_up_file, {{"Anzahl=7", "Anzahl=8"}, {"Kanal2=0111", "Kanal2="}}));
  put("notes.bmu", "Einkaufsliste\r\nKanal1=1\r\n");
  put("flawed.bmu", replaced(set_up_file, {{"Anzahl=7", "Anzahl=4294967296"},
                                           {"Kanal1=1\r\nKanal2=0", "Kanal1=2\r\nKanal2=0"},
                                           {"Kanal1=1100101", "Kanal1=11a01"},
                                           {"Kanal2=300\r\n", ""}}));
  const std::string &p = sim.port;
  const bool can_hold = HeldPort::system_keeps_one_opener(p);
  const struct {
    std::string name, faults;
    std::vector<std::string> args;
    bool held; // another program holds the port meanwhile
  } cases[] = {
      {"confirmed", "none", {"program", "set-up.bmu", "--port", p}, false},
      {"read-saved", "none", {"read", "--port", p, "-o", "copy.bmu"}, false},
      {"no-reply", "silent", {"read", "--port", p, "--retries", "0"}, false},
      {"refused",
       "wrong-checksum",
       {"program", "set-up.bmu", "--port", p, "--retries", "0"},
       false},
      {"garbled",
       "reply=CA2D3132CBCE",
       {"program", "set-up.bmu", "--port", p, "--retries", "0"},
       false},
      {"incomplete", "short=1", {"verify", "set-up.bmu", "--port", p, "--retries", "0"}, false},
      {"line-failed", "silent hangup-after=100", {"read", "--port", p, "--retries", "0"}, false},
      {"not-opened", "none", {"read", "--port", absent_port}, false},
      {"busy", "none", {"read", "--port", p}, true},
      {"differences", "none", {"verify", "other.bmu", "--port", p}, false},
      {"read-back-differs",
       "forget",
       {"program", "other.bmu", "--port", p, "--retries", "0"},
       false},
      {"found", "none", {"find", "--port", p}, false},
      {"trace", "none", {"read", "--port", p, "--trace", "-o", "traced.bmu"}, false},
      {"file-missing", "none", {"show", "missing.bmu"}, false},
      {"not-a-pattern-file", "none", {"program", "notes.bmu", "--port", p}, false},
      {"findings", "none", {"show", "flawed.bmu"}, false},
      {"show", "none", {"show", "set-up.bmu"}, false},
      {"ports", "none", {"ports"}, false},
      {"unknown-option", "none", {"read", "--bogus"}, false},
      {"no-command", "none", {"--port", p}, false},
      {"retries-range", "none", {"read", "--port", p, "--retries", "21"}, false},
      {"option-not-for", "none", {"show", "set-up.bmu", "--retries", "1"}, false},
      {"needs-file", "none", {"program", "--port", p}, false},
      {"port-twice", "none", {"program", "set-up.bmu", "--port", p, "--port", p}, false},
      {"bad-address", "none", {"read", "--port", "rfc2217://labor"}, false},
      {"unknown-scheme", "none", {"read", "--port", "telnet://labor:23"}, false},
      {"help-unknown", "none", {"help", "frobnicate"}, false},
      {"help", "none", {"--help"}, false},
      {"help-program", "none", {"help", "program"}, false},
      {"help-find", "none", {"find", "--help"}, false},
  };
  std::string written;
  const std::string reference = mode == "reference" ? "" : read_bytes(record);
  for (const auto &c : cases) {
    if (c.held && !can_hold) {
      continue; // Wine lets a second program open a serial port that one holds
    }
    Said said{};
    for (const bool json : {false, true}) {
      std::vector<std::string> args = c.args;
      if (json) {
        args.push_back("--json");
      }
      set_faults(sim, c.faults);
      std::optional<HeldPort> other;
      if (c.held) {
        other.emplace(p);
        ASSERT_TRUE(other->held()) << p;
      }
      const ProcessResult r = cli(args);
      other.reset();
      set_faults(sim, "none");
      const std::string here = folder.path.string();
      if (json) {
        said.json_code = r.exit_code;
        said.json = as_any_run(r.out, here);
        const std::optional<Json> j = parse_json(r.out);
        ASSERT_TRUE(j.has_value()) << c.name << ": " << shown(r);
        said.skeleton = as_any_run(skeleton(*j), here);
      } else {
        said.code = r.exit_code;
        said.out = as_any_run(r.out, here);
        said.err = as_any_run(r.err, here);
      }
    }
    const std::string context = c.name + " (" + mode + ")\n--- stdout:\n" + said.out +
                                "--- stderr:\n" + said.err + "--- json:\n" + said.json;
    if (mode == "reference") {
      written += record_line(c.name, said);
      continue;
    }
    const std::optional<Said> german = recorded(reference, c.name);
    ASSERT_TRUE(german.has_value()) << c.name << " is not in the reference " << record;
    EXPECT_EQ(said.code, german->code) << context;
    EXPECT_EQ(said.json_code, german->json_code) << context;
    EXPECT_EQ(said.skeleton, german->skeleton) << context;
    if (mode == "german") {
      EXPECT_EQ(said.out, german->out) << context;
      EXPECT_EQ(said.err, german->err) << context;
      EXPECT_EQ(said.json, german->json) << context;
      continue;
    }
    std::string words;
    collect_words(*parse_json(said.json), words);
    EXPECT_EQ(german_in(said.out + said.err + words), std::vector<std::string>{}) << context;
    if (!german_in(german->out + german->err).empty()) {
      EXPECT_NE(said.out + said.err, german->out + german->err) << "still German: " << context;
    }
  }
  if (mode == "reference") {
    ASSERT_TRUE(write_bytes(record, written)) << record;
  }
}
