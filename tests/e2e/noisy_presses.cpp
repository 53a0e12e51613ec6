// Presses "Programmieren" and "Auslesen" of a running zaft1.exe while the line flips bits in both
// directions (the simulator's flip=P), and holds every box that comes against the set-up the
// simulator holds afterwards: a "geladen" box over a set-up that the device does not hold, or
// that the form does not then show, is a false success. A press may fail on such a line; it may
// not say what is not so. Run under Wine with the simulator as COM1 (tools/sim-run, which gives
// it a --state file):
//   noisy_presses.exe PROGRAM SIMULATOR_FOLDER WORKDIR
// PROGRAM is zaft1.exe, SIMULATOR_FOLDER the folder of the simulator's files, WORKDIR where the
// counts are written besides standard output (counts.txt). ZAFT_NOISY_PRESSES sets how often
// each button is pressed at each rate (10 unless set; 30 or more for a measurement).
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/window_driving.h"
#include "tests/support/file_bytes.h"

namespace {

constexpr int32_t program_button = 25;
constexpr int32_t readout_button = 26;
// The twelve fields of a set-up, 13 to 24; the first pattern is 23.
constexpr int32_t first_field = 13;
constexpr int32_t field_count = 12;
constexpr int32_t first_pattern = 23;

SimulatorFiles sim;

using FormTexts = std::array<std::string, field_count>;

size_t index_of(int32_t id) { return static_cast<size_t>(id - first_field); }

FormTexts form_texts() {
  FormTexts texts;
  for (int32_t i = 0; i < field_count; ++i) {
    texts[index_of(first_field + i)] = field(first_field + i);
  }
  return texts;
}

// Two set-ups that differ in one bit of the first pattern, the difference a single flipped bit
// could hide: the checksum (a mean of the bytes) is the same for both.
struct SetUp {
  const char *name;
  std::string frame_hex; // as the simulator's state file holds it
  FormTexts texts;       // as the window shows it
};
SetUp initial_set_up{"the initial set-up", {}, {}};
SetUp one_bit_set_up{"the one-bit set-up", {}, {}};

const SetUp &other_than(const SetUp &set_up) {
  return &set_up == &initial_set_up ? one_bit_set_up : initial_set_up;
}

// Which of the two set-ups the simulator's state holds; null for any other.
const SetUp *set_up_held(const std::string &held) {
  if (held == initial_set_up.frame_hex) {
    return &initial_set_up;
  }
  return held == one_bit_set_up.frame_hex ? &one_bit_set_up : nullptr;
}

std::string name_of_held(const std::string &held) {
  const SetUp *set_up = set_up_held(held);
  return set_up != nullptr ? set_up->name : "another set-up (" + held + ")";
}

// Puts the set-up into the window, as a paste into the first pattern field would; the other
// fields hold the same texts in both set-ups. False when the window does not show it.
bool show_set_up(const SetUp &set_up) {
  const std::string &pattern = set_up.texts[index_of(first_pattern)];
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(control(first_pattern), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(pattern.c_str()), SMTO_NORMAL, 5000, &ignored);
  const bool shown = soon([&] { return form_texts() == set_up.texts; });
  if (!shown) {
    check(false, std::string("the window shows ") + set_up.name);
  }
  return shown;
}

enum class Ending : uint8_t {
  box,         // a box came, and OK closed it
  silent,      // the press ended without a box
  not_started, // the click started no exchange
  no_end,      // neither a box nor an end within press_limit_ms, or a box that did not close
};

struct PressEnd {
  Ending ending;
  SeenBox box;
};

// Far beyond any press: a press on a noisy line repeats its exchanges, with a pause of 500 ms
// before each look at a reply and a quiet line before each repetition. Only a hung program
// reaches it.
constexpr DWORD press_limit_ms = 180000;

// Clicks the button and waits for the press to end: with a box, which is read and closed, or
// without one. Tab moves the focus away from the button only when the window's own loop takes
// it: while its exchanges run the program takes no input and drops what came meanwhile, and
// while its box is open the box has the keys. So the focus that has left the button says the
// press has ended without a box, however long it took.
PressEnd press(int32_t button) {
  PressEnd end{Ending::not_started, {}};
  // A box just closed gives the window back once the program has enabled it again.
  for (int32_t i = 0; i < 400 && !IsWindowEnabled(main_window()); ++i) {
    Sleep(50);
  }
  SetForegroundWindow(main_window());
  const size_t before = read_bytes(sim.received).size();
  click(control(button));
  // Every press sends at least one byte, and noise on the line changes bytes but drops none.
  if (!grows(sim.received, before, 30000)) {
    return end;
  }
  end.ending = Ending::no_end;
  for (DWORD waited = 0; waited < press_limit_ms; waited += 250) {
    if (HWND box = wait_dialog(nullptr, 0); box != nullptr) {
      bool closed = false;
      end.box = answer_box(box, closed);
      end.ending = closed ? Ending::box : Ending::no_end;
      return end;
    }
    const HWND now = focused();
    if (now != nullptr && now != control(button) && IsChild(main_window(), now)) {
      end.ending = Ending::silent;
      return end;
    }
    press_key(VK_TAB);
    Sleep(250);
  }
  return end;
}

bool is_box(const PressEnd &end, const char *title, const char *text) {
  return end.ending == Ending::box && end.box.title == title && end.box.text == text;
}

// Whether the press got as far as an ending that counts; one that did not is a failure of the
// run, named.
bool ended(const PressEnd &end, const std::string &what) {
  if (end.ending == Ending::not_started) {
    check(false, what + ": the click starts an exchange");
  } else if (end.ending == Ending::no_end) {
    check(false, what + ": the press ends (a box that closes, or none)");
  }
  return end.ending == Ending::box || end.ending == Ending::silent;
}

bool set_faults(const std::string &faults) {
  const bool set = set_device_faults(sim, faults);
  if (!set) {
    check(false, "the simulator's faults are set to \"" + faults + "\"");
  }
  return set;
}

// Programs the set-up on a clean line until the simulator holds it, a few times at most. A
// noisy press may leave the device inside a frame whose corrupted length asks for more bytes;
// it takes the next frame, still under the old noise, as the rest of that one while each comes
// within its 1 s stall of the last byte. After a longer pause it has dropped any frame.
bool put_device(const SetUp &set_up) {
  if (held_set_up(sim) == set_up.frame_hex) {
    return true;
  }
  constexpr int32_t tries = 5;
  for (int32_t i = 0; i < tries; ++i) {
    if (i > 0) {
      pause(1500);
    }
    if (!show_set_up(set_up)) {
      break;
    }
    const PressEnd end = press(program_button);
    if (!ended(end, std::string("putting back ") + set_up.name)) {
      return false;
    }
    if (is_box(end, "Info", upload_confirmed_text) && held_set_up(sim) == set_up.frame_hex) {
      return true;
    }
  }
  check(false, std::string("a clean line puts ") + set_up.name + " on the device");
  return false;
}

// What the presses of one button at one rate came to.
struct Tally {
  const char *button = "";
  const char *rate = "";
  int32_t presses = 0;
  int32_t confirmed = 0;       // "geladen" boxes
  int32_t false_confirmed = 0; // of them, over a set-up the device does not hold
  int32_t other_boxes = 0;
  int32_t silent = 0;
  int32_t form_changed = 0; // "Auslesen": the form changed although no Info box came
  std::map<std::string, int32_t> others;
};

std::string shown_box(const SeenBox &box) {
  std::string text = box.text;
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return box.title + ": " + text;
}

// Counts the ending that is no "geladen" box.
void count_other(Tally &tally, const PressEnd &end) {
  if (end.ending == Ending::silent) {
    ++tally.silent;
  } else {
    ++tally.other_boxes;
    ++tally.others[shown_box(end.box)];
  }
}

std::string outcome_of(const PressEnd &end) {
  return end.ending == Ending::silent ? std::string("no box") : shown_box(end.box);
}

// The press's own noise. Each press names a seed of its own and the clean list between presses
// names no seed (so 1, and nothing is drawn while nothing flips): the generator starts anew for
// each press, and a press that went wrong meets the same noise again by its seed.
std::string noisy_line(const char *rate, uint32_t seed) {
  return std::string("flip=") + rate + " seed=" + std::to_string(seed);
}

// One press with the device holding one set-up, the window showing another and the line noisy
// for this press alone. False when the run cannot go on.
bool noisy_press(int32_t button, const SetUp &on_device, const SetUp &in_window,
                 const std::string &noise, const std::string &what, PressEnd &end) {
  if (!put_device(on_device) || !show_set_up(in_window) || !set_faults(noise)) {
    return false;
  }
  // The device looks at its list every 20 ms between frames.
  pause(200);
  end = press(button);
  return set_faults("none") && ended(end, what);
}

// "Programmieren" with one set-up and the other, alternately, the device holding the other one
// before each press: a box that confirms while the device kept the old set-up or took a
// corrupted one is false.
bool program_presses(Tally &tally, int32_t count, uint32_t first_seed) {
  for (int32_t i = 0; i < count; ++i) {
    const SetUp &target = i % 2 == 0 ? one_bit_set_up : initial_set_up;
    const uint32_t seed = first_seed + static_cast<uint32_t>(i);
    const std::string noise = noisy_line(tally.rate, seed);
    const std::string what = "Programmieren " + noise;
    PressEnd end{};
    if (!noisy_press(program_button, other_than(target), target, noise, what, end)) {
      return false;
    }
    const std::string held = held_set_up(sim);
    ++tally.presses;
    if (is_box(end, "Info", upload_confirmed_text)) {
      ++tally.confirmed;
      if (held != target.frame_hex) {
        ++tally.false_confirmed;
      }
    } else {
      count_other(tally, end);
    }
    std::printf("     %s, sent %s: %s; the device holds %s\n", what.c_str(), target.name,
                outcome_of(end).c_str(), name_of_held(held).c_str());
    std::fflush(stdout);
  }
  return true;
}

// "Auslesen" with the device holding the initial set-up and the window the one-bit set-up: after
// its Info box the form must show what the device holds, and without it the form must not change.
bool readout_presses(Tally &tally, int32_t count, uint32_t first_seed) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t seed = first_seed + static_cast<uint32_t>(i);
    const std::string noise = noisy_line(tally.rate, seed);
    const std::string what = "Auslesen " + noise;
    PressEnd end{};
    if (!noisy_press(readout_button, initial_set_up, one_bit_set_up, noise, what, end)) {
      return false;
    }
    const std::string held = held_set_up(sim);
    const FormTexts shown = form_texts();
    const char *form = shown == initial_set_up.texts   ? initial_set_up.name
                       : shown == one_bit_set_up.texts ? one_bit_set_up.name
                                                       : "another set-up";
    ++tally.presses;
    if (is_box(end, "Info", readout_accepted_text)) {
      ++tally.confirmed;
      const SetUp *expected = set_up_held(held);
      if (expected == nullptr || shown != expected->texts) {
        ++tally.false_confirmed;
      }
    } else {
      count_other(tally, end);
      if (shown != one_bit_set_up.texts) {
        ++tally.form_changed;
      }
    }
    std::printf("     %s: %s; the form shows %s, the device holds %s\n", what.c_str(),
                outcome_of(end).c_str(), form, name_of_held(held).c_str());
    std::fflush(stdout);
  }
  return true;
}

std::string counts_table(const std::vector<Tally> &tallies) {
  std::string out = "button         flip    presses  geladen  false  other boxes  silent  "
                    "form changed\n";
  char line[256];
  for (const Tally &t : tallies) {
    std::snprintf(line, sizeof line, "%-14s %-7s %7d  %7d  %5d  %11d  %6d  %12d\n", t.button,
                  t.rate, t.presses, t.confirmed, t.false_confirmed, t.other_boxes, t.silent,
                  t.form_changed);
    out += line;
    for (const auto &[box, n] : t.others) {
      std::snprintf(line, sizeof line, "    %3d x %s\n", n, box.c_str());
      out += line;
    }
  }
  return out;
}

int32_t presses_per_series() {
  const char *setting = std::getenv("ZAFT_NOISY_PRESSES");
  const int32_t n = setting != nullptr ? std::atoi(setting) : 0;
  return n > 0 ? n : 10;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: noisy_presses PROGRAM SIMULATOR_FOLDER WORKDIR\n");
    return 2;
  }
  sim = simulator_files(argv[2]);
  const std::string workdir = argv[3];
  const int32_t presses = presses_per_series();

  const bool started = start_program(argv[1]);
  check(started, "the window \" ZAFT-1\" is shown");
  if (!started) {
    return finish_checks();
  }
  initial_set_up.texts = form_texts();
  initial_set_up.frame_hex = hex_of(initial_frame());
  check(initial_set_up.texts[index_of(first_pattern)] == initial_pattern,
        "the window starts with the initial set-up");
  check(held_set_up(sim) == initial_set_up.frame_hex,
        "the simulator's state file holds the initial set-up before the first upload");
  std::string one_bit_pattern = initial_pattern;
  one_bit_pattern.back() = one_bit_pattern.back() == '0' ? '1' : '0';
  one_bit_set_up.texts = initial_set_up.texts;
  one_bit_set_up.texts[index_of(first_pattern)] = one_bit_pattern;
  std::string one_bit_frame = initial_frame();
  one_bit_frame[first_pattern_at + one_bit_pattern.size() - 1] =
      static_cast<char>(one_bit_pattern.back() - '0');
  one_bit_set_up.frame_hex = hex_of(one_bit_frame);

  const char *const rates[] = {"0.003", "0.01"};
  std::vector<Tally> tallies;
  bool whole = true;
  uint32_t seeds = 1000;
  for (const char *rate : rates) {
    Tally program;
    program.button = "Programmieren";
    program.rate = rate;
    Tally readout;
    readout.button = "Auslesen";
    readout.rate = rate;
    whole = whole && program_presses(program, presses, seeds + 1);
    whole = whole && readout_presses(readout, presses, seeds + 501);
    seeds += 1000;
    tallies.push_back(program);
    tallies.push_back(readout);
  }
  check(whole, "every press ended and the device was put back between them");

  const std::string table = counts_table(tallies);
  std::printf("%s", table.c_str());
  write_bytes(workdir + "\\counts.txt", table);
  for (const Tally &t : tallies) {
    const std::string series = std::string(t.button) + " at flip=" + t.rate;
    check(t.false_confirmed == 0,
          series + ": no \"geladen\" box over a set-up that the device does not hold");
    if (t.button == std::string("Auslesen")) {
      check(t.form_changed == 0, series + ": without its Info box the form stays as it was");
    }
    if (t.rate == std::string("0.003")) {
      check(t.confirmed > t.false_confirmed,
            series + ": some press ends with the right set-up and its box");
    }
  }

  PostMessageA(main_window(), WM_CLOSE, 0, 0);
  if (WaitForSingleObject(program_handle(), 15000) != WAIT_OBJECT_0) {
    TerminateProcess(program_handle(), 1);
  }
  return finish_checks();
}
