// zaft1-cli as a script uses it: the real program started as a process beside the simulator, and
// judged by its exit code, what it prints and the files it leaves, natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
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
#include <fcntl.h>
#include <sys/file.h>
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

// UTF-8, as both systems' output must be.
const std::string geraet = "Ger\xC3\xA4t";
const std::string pruefsumme = "Pr\xC3\xBC"
                               "fsumme";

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

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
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

// The bytes that "Speichern" writes for the set-up that the file holds.
std::string saved_by_the_window(const std::string &file, const std::string &saved) {
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  load_pattern_file_from(form, file);
  return write_pattern_file(form, saved) ? read_bytes(saved) : "(not written)";
}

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

  TempFolder folder;
  Simulator sim = simulator();
  size_t line_faults_before = 0;
};

using Exchange = CliTest;

TEST_F(Exchange, ProgramSendsTheFrameOfTheFileAndTellsTheChecksum) {
  put("set-up.bmu", set_up_file);
  const size_t before = received(sim).size();
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.out, sim.port + ": Bitmuster wurden auf das " + geraet + " geladen (" + pruefsumme +
                       " " + std::to_string(set_up_checksum) + ")." + eol);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(received(sim).substr(before)), set_up_frame);

  // The upload leaves out the digits 2 to 9 and the blanks around a pattern.
  put("digits.bmu", replaced(set_up_file, "Kanal1=1100101", "Kanal1= 1120039101 "));
  const size_t before_digits = received(sim).size();
  EXPECT_EQ(cli({"program", "digits.bmu", "--port", sim.port}).exit_code, 0);
  EXPECT_EQ(hex(received(sim).substr(before_digits)), set_up_frame);
}

TEST_F(Exchange, ReadWritesTheBytesThatSpeichernWrites) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const std::string window = saved_by_the_window(path("set-up.bmu"), path("window.bmu"));
  ASSERT_EQ(window, set_up_file);

  const ProcessResult to_file = cli({"read", "--port", sim.port, "-o", "copy.bmu"});
  EXPECT_EQ(to_file.exit_code, 0) << shown(to_file);
  EXPECT_EQ(read_bytes(path("copy.bmu")), window);
  EXPECT_NE(to_file.out.find("copy.bmu"), std::string::npos) << to_file.out;

  // Standard output gets the file's bytes unchanged, CR LF and all.
  const ProcessResult to_stdout = cli({"read", "--port", sim.port});
  EXPECT_EQ(to_stdout.exit_code, 0) << shown(to_stdout);
  EXPECT_EQ(to_stdout.out, window);
  EXPECT_EQ(to_stdout.err, "");

  // As in the window, a name without the ending gets it; an existing file is replaced whole.
  put("old.bmu", "[Bitmuster]\r\nKanal1=1\r\n" + std::string(4000, ';') + "\r\n");
  EXPECT_EQ(cli({"read", "--port", sim.port, "-o", "old"}).exit_code, 0);
  EXPECT_EQ(read_bytes(path("old.bmu")), window);
  EXPECT_FALSE(file_exists(path("old")));
}

TEST_F(Exchange, VerifyNamesTheOneFieldThatDiffers) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const ProcessResult same = cli({"verify", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(same.exit_code, 0) << shown(same);
  EXPECT_NE(same.out.find(sim.port + ": " + geraet + " stimmt mit"), std::string::npos) << same.out;

  // Digits and blanks that the upload leaves out are no difference.
  put("digits.bmu", replaced(set_up_file, "Kanal2=0111", "Kanal2=  09111 "));
  const ProcessResult cleaned = cli({"verify", "digits.bmu", "--port", sim.port});
  EXPECT_EQ(cleaned.exit_code, 0) << shown(cleaned);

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
    const size_t before = received(sim).size();
    const ProcessResult r = cli({"verify", "changed.bmu", "--port", sim.port});
    EXPECT_EQ(r.exit_code, 1) << c.to << "\n" << shown(r);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << c.to << "\n" << shown(r);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[1].rfind(sim.port + ": 1 Feld", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("changed.bmu"), std::string::npos) << lines[1];
    // A read-out request and nothing else: verify never programs.
    EXPECT_EQ(hex(received(sim).substr(before)), "CD") << c.to;
  }
}

TEST_F(Exchange, JsonOfEachCommand) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  const std::vector<std::pair<std::string, Json::Kind>> field_kinds = {
      {"start_condition_ch1", Json::Kind::number},
      {"start_condition_ch2", Json::Kind::number},
      {"start_condition_duration", Json::Kind::number},
      {"delay_ch1", Json::Kind::number},
      {"delay_ch2", Json::Kind::number},
      {"zero_duration_ch1", Json::Kind::number},
      {"one_duration_ch1", Json::Kind::number},
      {"zero_duration_ch2", Json::Kind::number},
      {"one_duration_ch2", Json::Kind::number},
      {"run_count", Json::Kind::number},
      {"pattern_ch1", Json::Kind::string},
      {"pattern_ch2", Json::Kind::string}};
  auto json_of = [&](const std::vector<std::string> &args, int code) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exit_code, code) << args[0] << "\n" << shown(r);
    EXPECT_TRUE(ascii_only(r.out)) << r.out;
    EXPECT_TRUE(lines_end_in_eol(r.out)) << r.out;
    std::optional<Json> j = parse_json(r.out);
    EXPECT_TRUE(j.has_value()) << args[0] << " printed no JSON:\n" << r.out;
    return j.value_or(Json{});
  };
  auto expect_set_up = [&](const Json &fields, const std::string &context) {
    std::vector<std::string> names;
    for (const auto &[name, kind] : field_kinds) {
      names.push_back(name);
      EXPECT_EQ(fields[name].kind, kind) << context << " " << name;
    }
    EXPECT_EQ(fields.names(), names) << context;
    EXPECT_EQ(fields["start_condition_ch1"].number, 1) << context;
    EXPECT_EQ(fields["start_condition_duration"].number, 1500) << context;
    EXPECT_EQ(fields["one_duration_ch2"].number, 65535) << context;
    EXPECT_EQ(fields["run_count"].number, 7) << context;
    EXPECT_EQ(fields["pattern_ch1"].text, "1100101") << context;
    EXPECT_EQ(fields["pattern_ch2"].text, "0111") << context;
  };

  const Json show = json_of({"show", "set-up.bmu", "--json"}, 0);
  EXPECT_NE(show["file"].text.find("set-up.bmu"), std::string::npos);
  expect_set_up(show["fields"], "show");
  EXPECT_EQ(show["checksum"].number, set_up_checksum);
  EXPECT_EQ(show["frame"].text, set_up_frame);

  const Json program = json_of({"program", "set-up.bmu", "--port", sim.port, "--json"}, 0);
  EXPECT_NE(program["file"].text.find("set-up.bmu"), std::string::npos);
  ASSERT_EQ(program["results"].items.size(), 1u);
  const Json &result = program["results"].items[0];
  EXPECT_EQ(result["port"].text, sim.port);
  EXPECT_EQ(result["status"].text, "confirmed");
  EXPECT_EQ(result["exit_code"].number, 0);
  EXPECT_EQ(result["checksum"].number, set_up_checksum);
  EXPECT_EQ(result["device_checksum"].number, set_up_checksum);
  EXPECT_NE(result["message"].text.find(geraet), std::string::npos) << result["message"].text;

  const Json read = json_of({"read", "--port", sim.port, "--json"}, 0);
  EXPECT_EQ(read["port"].text, sim.port);
  EXPECT_EQ(read["status"].text, "accepted");
  EXPECT_EQ(read["exit_code"].number, 0);
  EXPECT_EQ(read["checksum"].number, set_up_checksum);
  EXPECT_EQ(read["device_checksum"].number, set_up_checksum);
  expect_set_up(read["fields"], "read");
  EXPECT_FALSE(read.has("file"));

  const Json read_to_file = json_of({"read", "--port", sim.port, "--json", "-o", "r.bmu"}, 0);
  EXPECT_NE(read_to_file["file"].text.find("r.bmu"), std::string::npos);
  EXPECT_EQ(read_bytes(path("r.bmu")), set_up_file);

  const Json equal = json_of({"verify", "set-up.bmu", "--port", sim.port, "--json"}, 0);
  EXPECT_EQ(equal["port"].text, sim.port);
  EXPECT_EQ(equal["status"].text, "equal");
  EXPECT_EQ(equal["differences"].kind, Json::Kind::array);
  EXPECT_TRUE(equal["differences"].items.empty());

  put("changed.bmu", replaced(set_up_file, "Dauer=1500", "Dauer=1600"));
  const Json different = json_of({"verify", "changed.bmu", "--port", sim.port, "--json"}, 1);
  EXPECT_EQ(different["status"].text, "different");
  ASSERT_EQ(different["differences"].items.size(), 1u) << "one field changed";
  const Json &d = different["differences"].items[0];
  EXPECT_EQ(d["field"].text, "start_condition_duration");
  EXPECT_EQ(d["label"].text, "Startbedingung Dauer");
  EXPECT_EQ(d["file"].text, "1600");
  EXPECT_EQ(d["device"].text, "1500");

  // A failed exchange is JSON too, with its status and exit code.
  set_faults(sim, "wrong-checksum");
  const Json refused = json_of({"read", "--port", sim.port, "--json"}, 1);
  EXPECT_EQ(refused["status"].text, "checksum_mismatch");
  EXPECT_EQ(refused["exit_code"].number, 1);
  EXPECT_EQ(refused["device_checksum"].number, set_up_checksum + 1);
  EXPECT_FALSE(refused.has("fields"));
  set_faults(sim, "silent");
  const Json silent = json_of({"program", "set-up.bmu", "--port", sim.port, "--json"}, 2);
  ASSERT_EQ(silent["results"].items.size(), 1u);
  EXPECT_EQ(silent["results"].items[0]["status"].text, "no_reply");
  EXPECT_EQ(silent["results"].items[0]["exit_code"].number, 2);
}

// The trace's lines: "   12.3 ms >> C8 00 ...", continued on lines of their own after 32 bytes.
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
  const size_t before = received(sim).size();
  const ProcessResult program = cli({"program", "set-up.bmu", "--port", sim.port, "--trace"});
  EXPECT_EQ(program.exit_code, 0) << shown(program);
  EXPECT_EQ(lines_of(program.out).size(), 1u) << "the trace goes to standard error alone";
  EXPECT_TRUE(lines_end_in_eol(program.err));
  const Traced up = parse_trace(program.err);
  EXPECT_TRUE(up.malformed.empty()) << program.err;
  EXPECT_EQ(hex(up.written), hex(received(sim).substr(before)));
  EXPECT_EQ(hex(up.written), set_up_frame);
  EXPECT_EQ(hex(up.read), "CA" + hex(std::to_string(set_up_checksum)) + "CBCE");
  EXPECT_TRUE(std::is_sorted(up.times.begin(), up.times.end())) << program.err;

  const ProcessResult read = cli({"read", "--port", sim.port, "--trace"});
  EXPECT_EQ(read.exit_code, 0) << shown(read);
  EXPECT_EQ(read.out, set_up_file);
  const Traced down = parse_trace(read.err);
  EXPECT_TRUE(down.malformed.empty()) << read.err;
  EXPECT_EQ(hex(down.written), "CD");
  // The reply: the frame as uploaded, then the checksum text.
  EXPECT_EQ(hex(down.read), set_up_frame + "CA" + hex(std::to_string(set_up_checksum)) + "CB");
  EXPECT_TRUE(std::is_sorted(down.times.begin(), down.times.end())) << read.err;
}

TEST_F(Exchange, WithoutPortTheIniBesideTheProgramNamesIt) {
  // A copy of the program in a folder of its own, its zaft1.ini naming a port with no device.
  const std::filesystem::path app = folder.path / "app";
  std::filesystem::create_directory(app);
  const std::filesystem::path copy = app / std::filesystem::path(cli_program()).filename();
  std::filesystem::copy_file(cli_program(), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ASSERT_TRUE(write_bytes((app / "zaft1.ini").string(), "[Kommunikation]\r\nCOM=com3\r\n"));
  put("set-up.bmu", set_up_file);

  const ProcessResult r = run_process(copy.string(), {"read"}, folder.path.string());
  EXPECT_EQ(r.exit_code, 3) << shown(r);
  EXPECT_EQ(r.err.rfind("COM3: ", 0), 0u) << r.err;
  const ProcessResult p =
      run_process(copy.string(), {"program", "set-up.bmu"}, folder.path.string());
  EXPECT_EQ(p.exit_code, 3) << shown(p);
  EXPECT_EQ(p.out.rfind("COM3: ", 0), 0u) << p.out;

  // --port wins over the file.
  const ProcessResult given =
      run_process(copy.string(), {"read", "--port", sim.port}, folder.path.string());
  EXPECT_EQ(given.exit_code, 0) << shown(given);
}

using Faults = CliTest;

TEST_F(Faults, EachFailureHasItsExitCodeAndNamesThePort) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  put("existing.bmu", set_up_file);
  const std::string wrong = pruefsumme + " stimmt nicht: " + geraet + " " +
                            std::to_string(set_up_checksum + 1) + ", berechnet " +
                            std::to_string(set_up_checksum) + ".";
  const std::string silent = "keine Antwort vom " + geraet + ".";
  const std::string line_failed = "Leitung ausgefallen";
  const struct {
    std::string command, faults;
    int code;
    std::string message; // after "PORT: "
  } cases[] = {
      {"program", "wrong-checksum", 1, wrong},
      {"read", "wrong-checksum", 1, wrong},
      {"verify", "wrong-checksum", 1, wrong},
      {"program", "silent", 2, silent},
      {"read", "silent", 2, silent},
      {"verify", "silent", 2, silent},
      {"program", "reply=55", 2, "Antwort ohne " + pruefsumme},
      {"program", "completion-never", 2, "keine Fertigmeldung des " + geraet + "s."},
      {"read", "short=1", 2, "Daten unvollst\xC3\xA4ndig: Ende der " + pruefsumme + " fehlt"},
      // Without its first byte the reply's first start mark is the record's 200 (C8): what
      // follows it is shorter than a record.
      {"read", "drop-head=1", 2, "Daten fehlerhaft: L\xC3\xA4ngen passen nicht zur Antwort"},
      {"program", "silent hangup-after=100", 2, line_failed},
      {"read", "silent hangup-after=100", 2, line_failed},
      {"verify", "short=4", 2, "Daten unvollst\xC3\xA4ndig"},
  };
  for (const auto &c : cases) {
    set_faults(sim, c.faults);
    std::vector<std::string> args = {c.command};
    if (c.command != "read") {
      args.push_back("set-up.bmu");
    }
    args.insert(args.end(), {"--port", sim.port});
    const ProcessResult r = cli(args);
    const std::string context = c.command + " with " + c.faults + "\n" + shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    // program gives one result line a port on standard output; the others print nothing there
    // when the exchange failed, so that `read > file` leaves no half set-up.
    const std::string &said = c.command == "program" ? r.out : r.err;
    EXPECT_EQ(said.rfind(sim.port + ": ", 0), 0u) << context;
    EXPECT_NE(said.find(c.message), std::string::npos) << context;
    if (c.command != "program") {
      EXPECT_EQ(r.out, "") << context;
    }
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
  std::vector<std::string> ports = {absent_port};
#ifndef _WIN32
  ports.push_back(path("no-such-folder/tty"));
  ports.push_back(path("set-up.bmu")); // a file, not a terminal
#endif
  for (const std::string &port : ports) {
    for (const std::string command : {"program", "read", "verify"}) {
      std::vector<std::string> args = {command};
      if (command != "read") {
        args.push_back("set-up.bmu");
      }
      args.insert(args.end(), {"--port", port});
      const ProcessResult r = cli(args);
      const std::string context = command + " on " + port + "\n" + shown(r);
      EXPECT_EQ(r.exit_code, 3) << context;
      const std::string &said = command == "program" ? r.out : r.err;
      EXPECT_EQ(said.rfind(port + ": Schnittstelle l\xC3\xA4sst sich nicht \xC3\xB6"
                                  "ffnen",
                           0),
                0u)
          << context;
    }
  }
  EXPECT_EQ(read_bytes(path("set-up.bmu")), set_up_file);
}

// A reply that came after the program had stopped listening waits on the line; the next run
// gets no answer and must say so, not take the old reply for its own.
TEST_F(Faults, ALateReplyOfAnEarlierRunNeverCounts) {
  put("set-up.bmu", set_up_file);
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"program", "set-up.bmu", "--port", sim.port},
        std::vector<std::string>{"read", "--port", sim.port}}) {
    set_faults(sim, "none");
    ASSERT_EQ(cli(args).exit_code, 0) << args[0];
    set_faults(sim, "late-once=700");
    const ProcessResult first = cli(args);
    EXPECT_EQ(first.exit_code, 2) << shown(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const ProcessResult second = cli(args);
    EXPECT_EQ(second.exit_code, 2) << "the first run's late reply\n" << shown(second);
    const std::string &said = args[0] == "program" ? second.out : second.err;
    EXPECT_NE(said.find("keine Antwort vom " + geraet), std::string::npos) << shown(second);
  }
}

// A device that takes nothing ends the run with its own message and exit code; nothing reaches
// it and nothing waits for a reply.
TEST_F(Faults, APortThatTakesNothingIsAFailedLine) {
  put("set-up.bmu", set_up_file);
  set_faults(sim, "deaf");
  const size_t before = received(sim).size();
  ProcessResult r{};
  for (int attempt = 0; attempt < 20; ++attempt) {
    r = cli({"read", "--port", sim.port, "--json"});
    if (r.exit_code == 2) {
      break;
    }
  }
  EXPECT_EQ(r.exit_code, 2) << shown(r);
  EXPECT_NE(r.out.find("\"status\": \"line_failed\""), std::string::npos) << shown(r);
  const ProcessResult p = cli({"program", "set-up.bmu", "--port", sim.port});
  EXPECT_EQ(p.exit_code, 2) << shown(p);
  EXPECT_EQ(p.out.rfind(sim.port + ": Leitung ausgefallen", 0), 0u) << shown(p);
  set_faults(sim, "none");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(received(sim).size(), before) << "nothing was taken in while deaf";
  EXPECT_EQ(cli({"program", "set-up.bmu", "--port", sim.port}).exit_code, 0)
      << "the device listens again";
}

TEST_F(Faults, APortThatAnotherProgramHoldsIsBusyAndNothingIsSent) {
  put("set-up.bmu", set_up_file);
  if (!HeldPort::system_keeps_one_opener(sim.port)) {
    GTEST_SKIP() << "this system lets a second program open a serial port that one holds";
  }
  const size_t before = received(sim).size();
  {
    HeldPort other(sim.port);
    ASSERT_TRUE(other.held());
    const ProcessResult p = cli({"program", "set-up.bmu", "--port", sim.port});
    EXPECT_EQ(p.exit_code, 3) << shown(p);
    EXPECT_EQ(p.out.rfind(sim.port + ": Schnittstelle belegt", 0), 0u) << shown(p);
    const ProcessResult r = cli({"read", "--port", sim.port, "--json"});
    EXPECT_EQ(r.exit_code, 3) << shown(r);
    EXPECT_NE(r.out.find("\"status\": \"port_busy\""), std::string::npos) << shown(r);
  }
  EXPECT_EQ(received(sim).size(), before) << "nothing reached the device";
  EXPECT_EQ(cli({"program", "set-up.bmu", "--port", sim.port}).exit_code, 0) << "free again";
}

// Two names of one device would send it two frames at once.
TEST_F(Faults, OneDeviceGivenTwiceIsAUsageError) {
  put("set-up.bmu", set_up_file);
#ifdef _WIN32
  const std::vector<std::string> twins = {text_lower(sim.port)};
  const std::string said = "zweimal";
#else
  const std::vector<std::string> twins = {std::filesystem::canonical(sim.port).string(),
                                          std::filesystem::path(sim.port).parent_path().string() +
                                              "/./port"};
  const std::string said = "dieselbe Schnittstelle";
#endif
  const size_t before = received(sim).size();
  for (const std::string &twin : twins) {
    const ProcessResult r = cli({"program", "set-up.bmu", "--port", sim.port, "--port", twin});
    EXPECT_EQ(r.exit_code, 64) << twin << "\n" << shown(r);
    EXPECT_NE(r.err.find(said), std::string::npos) << shown(r);
  }
  EXPECT_EQ(received(sim).size(), before) << "nothing was sent";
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
  const size_t before = received(sim).size();
  const int none = open("/dev/null", O_WRONLY);
  const pid_t pid =
      start_process(cli_program(), {"program", "set-up.bmu", "--port", sim.port, "--trace"},
                    folder.path.string(), none, pipe_ends[1]);
  close(none);
  ASSERT_GT(pid, 0);
  close(pipe_ends[1]);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err.substr(err.rfind('x') + 1);
  EXPECT_EQ(hex(received(sim).substr(before)), set_up_frame);
}
#endif

using BadInput = CliTest;

TEST_F(BadInput, IsRefusedWithAMessageNamingItAndNothingIsSent) {
  put("ok.bmu", set_up_file);
  put("notes.bmu", "Einkaufsliste\r\nKanal1=1\r\n");
  put("empty.bmu", "");
  std::filesystem::create_directory(path("folder.bmu"));
  put("long1.bmu", replaced(set_up_file, "Kanal1=1100101", "Kanal1=" + std::string(256, '1')));
  put("long2.bmu", replaced(set_up_file, "Kanal2=0111", "Kanal2=" + std::string(300, '0')));
  const std::string &p = sim.port;
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> named; // each in the message
  } cases[] = {
      {{"program", "missing.bmu", "--port", p}, 4, {"missing.bmu"}},
      {{"program", "missing", "--port", p}, 4, {"missing.bmu"}},
      {{"verify", "missing.bmu", "--port", p}, 4, {"missing.bmu"}},
      {{"show", "missing.bmu"}, 4, {"missing.bmu"}},
      {{"program", "notes.bmu", "--port", p}, 4, {"notes.bmu", "keine Bitmuster-Datei"}},
      {{"verify", "empty.bmu", "--port", p}, 4, {"empty.bmu", "keine Bitmuster-Datei"}},
      {{"program", "folder.bmu", "--port", p}, 4, {"folder.bmu"}},
      {{"program", "long1.bmu", "--port", p}, 4, {"long1.bmu", "Kanal 1", "256"}},
      {{"program", "long2.bmu", "--port", p}, 4, {"long2.bmu", "Kanal 2", "300"}},
      {{"verify", "long1.bmu", "--port", p}, 4, {"long1.bmu", "Kanal 1"}},
      {{"show", "long2.bmu"}, 4, {"long2.bmu", "Kanal 2"}},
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
      {{"read", "--port", p, "--port", "COM7"}, 64, {"--port"}},
      {{"verify", "ok.bmu", "--port", p, "--port", "COM7"}, 64, {"--port"}},
      {{"program", "ok.bmu", "--port", p, "--port", p}, 64, {"--port", "zweimal"}},
      {{"program", "ok.bmu", "--port", "com3", "--port", "COM3"}, 64, {"--port", "zweimal"}},
      {{"program", "ok.bmu", "--port", ""}, 64, {"--port"}},
      {{"program", "ok.bmu", "--port="}, 64, {"--port"}},
      {{"ports", "--json"}, 64, {"--json"}},
      {{"show", "ok.bmu", "--port", p}, 64, {"--port"}},
      {{"program", "ok.bmu", "--port", p, "-o", "out.bmu"}, 64, {"-o"}},
      {{"ports", "ok.bmu"}, 64, {"ports"}},
  };
  const int entries = count_entries(folder.path);
  for (const auto &c : cases) {
    const size_t before = received(sim).size();
    const ProcessResult r = cli(c.args);
    std::string context;
    for (const std::string &a : c.args) {
      context += a + " ";
    }
    // Appended apart: GCC 12 warns wrongly of an overlap for "\n" + shown(r).
    context += '\n';
    context += shown(r);
    EXPECT_EQ(r.exit_code, c.code) << context;
    EXPECT_EQ(r.out, "") << context;
    for (const std::string &name : c.named) {
      EXPECT_NE(r.err.find(name), std::string::npos) << name << " not named: " << context;
    }
    EXPECT_EQ(received(sim).size(), before) << "sent something: " << context;
    EXPECT_EQ(count_entries(folder.path), entries) << "left a file: " << context;
  }
}

TEST_F(BadInput, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(program_set_up());
  std::filesystem::create_directory(path("folder.bmu"));
  const int entries = count_entries(folder.path);
  for (const std::string target : {"no-such-folder/out.bmu", "folder.bmu"}) {
    const size_t sent = received(sim).size();
    const ProcessResult r = cli({"read", "--port", sim.port, "-o", target});
    EXPECT_EQ(r.exit_code, 4) << target << "\n" << shown(r);
    EXPECT_EQ(r.out, "") << target;
    EXPECT_EQ(received(sim).size(), sent) << target << ": known before anything is sent";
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

using Offline = CliTest;

TEST_F(Offline, HelpAndVersion) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"program", "ok.bmu", "--help"}}) {
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exit_code, 0) << shown(r);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(lines_end_in_eol(r.out));
    for (const std::string word :
         {"Aufruf:", "program", "read", "verify", "show", "ports", "--port", "--json", "--trace",
          "--version", "Exit-Codes", "64", "Ger\xC3\xA4t"}) {
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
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
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(lines_end_in_eol(r.out));
  const std::vector<std::string> lines = lines_of(r.out);
#ifdef _WIN32
  RegDeleteValueA(key, "\\Device\\ZaftTest187");
  RegCloseKey(key);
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

  // A long pattern is sent whole; the table shows the file's text and the frame what the upload
  // sends, without the digits 2 to 9.
  put("long.bmu",
      replaced(replaced(set_up_file, "Kanal1=1100101", "Kanal1=" + std::string(254, '1')),
               "Kanal2=0111", "Kanal2=02911"));
  const ProcessResult full = cli({"show", "long.bmu", "--json"});
  EXPECT_EQ(full.exit_code, 0) << shown(full);
  const std::optional<Json> j = parse_json(full.out);
  ASSERT_TRUE(j.has_value()) << full.out;
  EXPECT_EQ((*j)["fields"]["pattern_ch1"].text, std::string(254, '1'));
  EXPECT_EQ((*j)["fields"]["pattern_ch2"].text, "02911");
  const std::string sent = (*j)["frame"].text;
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
    before[i] = received(sims[i]).size();
  }
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sims[0].port, "--port",
                               sims[1].port, "--port", sims[2].port});
  EXPECT_EQ(r.exit_code, 0) << shown(r);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << shown(r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i], sims[i].port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                            pruefsumme + " 27).");
    EXPECT_EQ(hex(received(sims[i]).substr(before[i])), set_up_frame) << sims[i].port;
  }

  const ProcessResult js = cli({"program", "set-up.bmu", "--json", "--port", sims[2].port, "--port",
                                sims[0].port, "--port", sims[1].port});
  EXPECT_EQ(js.exit_code, 0) << shown(js);
  const std::optional<Json> j = parse_json(js.out);
  ASSERT_TRUE(j.has_value()) << js.out;
  const std::vector<Json> &results = (*j)["results"].items;
  ASSERT_EQ(results.size(), 3u) << js.out;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results[static_cast<size_t>(i)]["port"].text, sims[(i + 2) % 3].port);
    EXPECT_EQ(results[static_cast<size_t>(i)]["status"].text, "confirmed");
  }

  // Traced side by side, every line of bytes names its port.
  const ProcessResult t =
      cli({"program", "set-up.bmu", "--trace", "--port", sims[0].port, "--port", sims[1].port});
  EXPECT_EQ(t.exit_code, 0) << shown(t);
  for (const std::string &line : lines_of(t.err)) {
    const bool named = line.rfind(sims[0].port + " ", 0) == 0 ||
                       line.rfind(sims[1].port + " ", 0) == 0 || line.rfind("  ", 0) == 0;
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
    before[i] = received(sims[i]).size();
  }
  const ProcessResult r = cli({"program", "set-up.bmu", "--port", sims[0].port, "--port",
                               sims[1].port, "--port", sims[2].port, "--port", absent_port});
  for (int i = 1; i < 3; ++i) {
    set_faults(sims[i], "none");
  }
  EXPECT_EQ(r.exit_code, 3) << "the worst outcome's code\n" << shown(r);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << shown(r);
  EXPECT_EQ(lines[0], sims[0].port + ": Bitmuster wurden auf das " + geraet + " geladen (" +
                          pruefsumme + " 27).");
  EXPECT_EQ(lines[1], sims[1].port + ": keine Antwort vom " + geraet + ".");
  EXPECT_EQ(lines[2],
            sims[2].port + ": " + pruefsumme + " stimmt nicht: " + geraet + " 28, berechnet 27.");
  EXPECT_EQ(lines[3].rfind(absent_port + ": Schnittstelle", 0), 0u) << lines[3];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hex(received(sims[i]).substr(before[i])), set_up_frame) << sims[i].port;
  }
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(line_faults(sims[i]), "") << sims[i].port;
  }
}

} // namespace
