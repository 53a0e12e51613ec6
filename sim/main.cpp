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

// Windows-1252, as every text of the house.
const char *usage =
    "Aufruf: zaft1-sim [OPTIONEN]\n"
    "\n"
    "zaft1-sim spielt einen ZAFT-1 an einem neuen Pseudo-Terminal und schreibt den Pfad des\n"
    "Terminals in die erste Zeile der Standardausgabe; zaft1-cli spricht mit ihm wie mit einem\n"
    "Ger\xE4t (--port /dev/pts/3, oder \xFC"
    "ber den Link von --link). Er l\xE4uft, bis er SIGTERM oder\n"
    "SIGINT bekommt.\n"
    "\n"
    "Das Ger\xE4t nimmt einen Ladeblock (Startzeichen C8, den Datensatz von 42 Bytes, dann jedes\n"
    "Bitmuster mit so vielen Bytes, wie das L\xE4ngenfeld des Datensatzes sagt, oder ein Zeichen\n"
    "C9 f\xFCr ein leeres Muster bei einer L\xE4nge von 0 oder darunter), beh\xE4lt die "
    "Einstellung und\n"
    "antwortet CA, die Pr\xFC"
    "fsumme als Dezimalziffern, CB und die Fertigmeldung CE. Die Pr\xFC"
    "fsumme\n"
    "ist der ganzzahlige Mittelwert der Bytes des Datensatzes plus der jedes nicht leeren\n"
    "Bitmusters. Eine Anfrage zum Auslesen (CD) beantwortet es mit C8, dem Datensatz, Bitmuster\n"
    "1 (oder C9), Bitmuster 2 (oder C9), CA, den Ziffern der Pr\xFC"
    "fsumme und CB. Vor dem ersten\n"
    "Laden h\xE4lt das Ger\xE4t die Anfangseinstellung des Programms.\n"
    "\n"
    "Bytes au\xDF"
    "erhalb eines Blocks \xFC"
    "bergeht es; einen Block mit einem Bitmuster l\xE4nger als 256\n"
    "verwirft es, ebenso einen, der eine Sekunde lang stockt. Es nimmt die Bytes mit 9600 Baud\n"
    "auf, eines alle 1,04 ms, sodass ein Block so lange braucht wie auf einer echten Leitung.\n"
    "Was es zu senden begonnen hat, sendet es, auch wenn vorher ein neuer Block oder eine\n"
    "Anfrage kommt, und es bleibt im Terminal, bis das Programm es liest oder verwirft; ein\n"
    "Byte, das das Terminal nicht mehr aufnimmt, weil niemand liest, geht verloren, wie auf\n"
    "einer Leitung ohne Flusssteuerung.\n"
    "\n"
    "Das Terminal beginnt falsch eingestellt, wie eine Schnittstelle, die ein anderes Programm\n"
    "benutzt hat: 19200 Baud, 2 Stoppbits, XON/XOFF- und RTS/CTS-Flusssteuerung (ein\n"
    "Pseudo-Terminal hat keine Parit\xE4t und immer 8 Datenbits), empfangene und gesendete Bytes\n"
    "umgesetzt und die Eingabe zeilenweise, wie bei einem Terminal, das niemand roh eingestellt\n"
    "hat. Erst die Einstellung des Programms macht die Leitung richtig, und das\n"
    "Leitungsprotokoll (--line-log) zeigt, was es eingestellt hat. Nur das Echo bleibt aus: ein\n"
    "Echo g\xE4"
    "be dem Ger\xE4t seine eigenen Antworten als Eingabe. Ein neues Terminal nach einem\n"
    "Auflegen (hangup-after) beginnt wieder so.\n"
    "\n"
    "Optionen:\n"
    "  --link PFAD\n"
    "        PFAD zu einem symbolischen Link auf das Terminal machen (etwa dosdevices/com5\n"
    "        eines Wine-Pr\xE4"
    "fixes); ein vorhandener Link wird ersetzt, jede andere Datei bleibt,\n"
    "        wie sie ist (und der Simulator endet), und beim Beenden wird der Link entfernt\n"
    "  --log DATEI\n"
    "        jedes empfangene Byte unver\xE4ndert an DATEI anh\xE4ngen (Tests vergleichen die "
    "Bl\xF6"
    "cke\n"
    "        damit)\n"
    "  --fault LISTE\n"
    "        sich so fehlerhaft verhalten, wie LISTE sagt (die W\xF6rter stehen unten); Vorgabe\n"
    "        ist none\n"
    "  --control DATEI\n"
    "        zu Beginn jedes Blocks und jeder Anfrage LISTE stattdessen aus DATEI lesen; fehlt\n"
    "        die Datei oder ist sie leer, gilt die Liste von --fault. Zwischen den Bl\xF6"
    "cken\n"
    "        sieht das Ger\xE4t alle 20 ms in DATEI nach deaf, flip, drop und seed\n"
    "  --no-pace\n"
    "        sofort senden und aufnehmen statt ein Byte alle 1,04 ms (9600 Baud)\n"
    "  --line-log DATEI\n"
    "        zu Beginn jedes Blocks und jeder Anfrage die Einstellung des Terminals pr\xFC"
    "fen und\n"
    "        f\xFCr jede, die nicht die der Leitung ist, eine Zeile an DATEI anh\xE4ngen: nicht "
    "9600\n"
    "        Baud, nicht 8 Datenbits, Parit\xE4t an, 2 Stoppbits, RTS/CTS- oder\n"
    "        XON/XOFF-Flusssteuerung an, empfangene Bytes auf 7 Bit gek\xFCrzt, gesendete Bytes\n"
    "        umgesetzt, empfangene Bytes umgesetzt oder als Echo zur\xFC"
    "ck (Zeilenenden umgesetzt,\n"
    "        zeilenweise Eingabe, Steuerzeichen als Signale, Echo)\n"
    "  --state DATEI\n"
    "        die Einstellung, die das Ger\xE4t h\xE4lt, als eine Zeile Hexadezimalziffern in "
    "DATEI\n"
    "        schreiben: C8, den Datensatz, Bitmuster 1 (oder C9) und Bitmuster 2 (oder C9), die\n"
    "        Bytes einer Antwort auf eine Anfrage vor CA. Beim Start und nach jedem Block, den "
    "das\n"
    "        Ger\xE4t beh\xE4lt (nicht bei forget); DATEI wird jedes Mal als Ganzes ersetzt (eine "
    "neue\n"
    "        Datei daneben, dann umbenannt), nie halb geschrieben\n"
    "  --help, -h\n"
    "        diesen Text zeigen\n"
    "  --version\n"
    "        die Version zeigen\n"
    "\n"
    "LISTE ist eines oder mehrere dieser W\xF6rter, durch Leerzeichen oder Kommas getrennt:\n"
    "  none\n"
    "        sich richtig verhalten\n"
    "  silent\n"
    "        nie antworten\n"
    "  wrong-checksum\n"
    "        eine Pr\xFC"
    "fsumme nennen, die um eins h\xF6her ist als die richtige (Laden und Auslesen)\n"
    "  completion-later=MS\n"
    "        Laden: die Pr\xFC"
    "fsumme sofort, ein Byte ohne Fertigmeldung MS/2 ms sp\xE4ter und die\n"
    "        Fertigmeldung MS ms sp\xE4ter (Vorgabe f\xFCr MS: 1600)\n"
    "  completion-never\n"
    "        Laden: die Pr\xFC"
    "fsumme, nie die Fertigmeldung\n"
    "  late-checksum\n"
    "        Laden: die ganze Antwort erst 700 ms nach dem Block\n"
    "  short=N\n"
    "        Auslesen: die Antwort ohne ihre letzten N Bytes (Vorgabe 1)\n"
    "  drop-head=N\n"
    "        Auslesen: die Antwort ohne ihre ersten N Bytes (Vorgabe 1)\n"
    "  mark-in-record\n"
    "        Auslesen: Byte 2 des Datensatzes (das niedrige Byte der Dauer der Startbedingung)\n"
    "        ist CB, ein Endezeichen der Pr\xFC"
    "fsumme\n"
    "  long-reply\n"
    "        Auslesen: nach der Antwort F\xFCllbytes 55, bis es 1100 Bytes sind, sofort gesendet,\n"
    "        wie auch immer getaktet wird\n"
    "  delay=MS\n"
    "        jede Antwort beginnt MS Millisekunden sp\xE4ter, als sie es sonst t\xE4te\n"
    "  noise\n"
    "        vor jeder Antwort 16 Bytes Rauschen (Pseudozufallsbytes, weder Null noch eines der\n"
    "        Zeichen C8 bis CE)\n"
    "  flip=P\n"
    "        jedes Byte auf der Leitung, in beiden Richtungen, mit der Wahrscheinlichkeit P (ein\n"
    "        Dezimalbruch von 0 bis 1, etwa 0.001) in einem zuf\xE4lligen seiner 8 Bits kippen: "
    "was\n"
    "        das Programm sendet, bevor das Ger\xE4t und das --log es sehen, und was das Ger\xE4t\n"
    "        sendet, bevor es ins Terminal geht. Die Leitung folgt der Liste, sobald das Ger\xE4t\n"
    "        sie liest (zu Beginn jedes Blocks und jeder Anfrage und zwischen den Bl\xF6"
    "cken alle\n"
    "        20 ms): das erste Byte eines Blocks oder einer Anfrage geht noch \xFC"
    "ber die Leitung\n"
    "        der Liste davor\n"
    "  drop=P\n"
    "        jedes Byte auf der Leitung wie bei flip mit der Wahrscheinlichkeit P verlieren; ein\n"
    "        Byte, das ankommt, kann flip noch kippen\n"
    "  seed=N\n"
    "        der Startwert des Zufallsgenerators von flip und drop (eine ganze Zahl von 0 bis\n"
    "        4294967295, Vorgabe 1). Der Generator l\xE4uft \xFC"
    "ber alle Bl\xF6"
    "cke und Anfragen weiter\n"
    "        und beginnt nur neu, wenn eine Liste einen anderen Startwert nennt als den, mit dem\n"
    "        er begann (eine Liste ohne seed nennt 1), sodass zwei Austausche hintereinander\n"
    "        verschiedenes Rauschen treffen\n"
    "  reply=HEX\n"
    "        genau diese Bytes antworten (Hexadezimalziffern, zwei je Byte), auf einen Block\n"
    "        wie auf eine Anfrage\n"
    "  no-pace\n"
    "        wie --no-pace, f\xFCr diesen Austausch\n"
    "  drop-pending\n"
    "        ein neuer Block oder eine neue Anfrage verwirft, was das Ger\xE4t noch zu senden\n"
    "        hatte\n"
    "  late-once=MS\n"
    "        der erste Block oder die erste Anfrage, die mit dieser Liste gelesen wird, wird MS\n"
    "        ms zu sp\xE4t beantwortet (wie delay=MS), jeder sp\xE4tere gar nicht; ein Austausch,\n"
    "        dessen Liste es nicht enth\xE4lt, macht es wieder scharf\n"
    "  silent-once\n"
    "        der erste Block oder die erste Anfrage, die mit dieser Liste gelesen wird, bleibt\n"
    "        ohne Antwort, jeder sp\xE4tere wird beantwortet; ein Austausch, dessen Liste es "
    "nicht\n"
    "        enth\xE4lt, macht es wieder scharf\n"
    "  forget\n"
    "        Laden: den Block wie sonst best\xE4tigen, aber die Einstellung von vorher behalten\n"
    "  deaf\n"
    "        nicht mehr von der Leitung lesen, und die Leitung nimmt nichts mehr an (ihre\n"
    "        Ausgabe wird angehalten, wie bei einem h\xE4ngenden Adapter), sodass die\n"
    "        Schreibvorg\xE4nge des Programms stocken. Es braucht keinen Block: das Ger\xE4t "
    "sieht\n"
    "        zwischen den Bl\xF6"
    "cken danach. Sobald es eine Liste ohne deaf findet, verwirft es\n"
    "        alles, was sich bei ihm angestaut hat, und h\xF6rt wieder zu; nichts, was ihm taub\n"
    "        gesendet wurde, erreicht das --log\n"
    "  hangup-after=MS\n"
    "        MS ms nachdem ein Block oder eine Anfrage begann, das Terminal schlie\xDF"
    "en, wie ein\n"
    "        gezogener Adapter: das Programm bekommt ein Auflegen gemeldet. Dann ein neues\n"
    "        Terminal \xF6"
    "ffnen, wie der wieder eingesteckte Adapter, --link darauf zeigen lassen\n"
    "        und seinen Pfad als weitere Zeile der Standardausgabe schreiben; die gehaltene\n"
    "        Einstellung bleibt, nichts noch zu Sendendes erreicht das neue Terminal\n"
    "\n"
    "Exit-Codes:\n"
    "  0   nach SIGTERM oder SIGINT beendet, oder --help oder --version\n"
    "  1   eine Datei oder das Terminal lie\xDF sich nicht \xF6"
    "ffnen oder die Datei von --state\n"
    "      nicht schreiben, oder an der Stelle von --link steht eine andere Datei als ein Link\n"
    "  2   falscher Aufruf: eine unbekannte Option, eine ohne ihren Wert oder eine falsche LISTE\n";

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
  // This runs on every pass of the loop, so the count decides whether there is anything to write.
  // Two uploads taken in one pass lead to a single write, of the later set-up.
  if (sim.state_file.empty() || sim.device.set_ups_taken == sim.state_written) {
    return;
  }
  // Noted before the write is tried, so that a failing file is reported once per upload and not on
  // every pass. The next upload tries again.
  sim.state_written = sim.device.set_ups_taken;
  // A failure here is only reported and the run goes on, whereas the first write in main ends the
  // program.
  if (!write_state(sim.state_file, sim.device.set_up)) {
    sim_error("die Einstellung (--state) l\xE4sst sich nicht schreiben: " + system_reason(errno));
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
    // The next word counts as the value whatever it looks like: "--link --log" asks for a link
    // named "--log".
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      // The text is kept in Windows-1252 and converted only for output.
      std::fputs(cp1252_to_utf8(usage).c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("zaft1-sim " ZAFT_VERSION_TEXT);
      return 0;
    } else if (arg == "--link" && has_value) {
      options.link = argv[++i];
    } else if (arg == "--log" && has_value) {
      options.log_file = argv[++i];
    } else if (arg == "--fault" && has_value) {
      // Only stored here; main parses it once the whole command line has been read.
      sim.faults.list = argv[++i];
    } else if (arg == "--control" && has_value) {
      sim.faults.control_file = argv[++i];
    } else if (arg == "--state" && has_value) {
      sim.state_file = argv[++i];
    } else if (arg == "--no-pace") {
      // Holds for the run, whereas the fault word no-pace holds for one exchange.
      sim.device.pace = false;
    } else if (arg == "--line-log" && has_value) {
      const char *file = argv[++i];
      sim.line.line_log = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (sim.line.line_log < 0) {
        sim_error("--line-log " + shown_name(file) + ": " + system_reason(errno));
        return 1;
      }
    } else {
      // An option that takes a value arrives here only when it is the last word, since the
      // branches above need has_value. A new one must be added to this list too, or it would be
      // called unknown when its value is missing.
      const bool known = arg == "--link" || arg == "--log" || arg == "--fault" ||
                         arg == "--control" || arg == "--line-log" || arg == "--state";
      sim_error((known ? arg + " ohne Wert" : "unbekannte Option " + shown_name(arg)) +
                "\nAufruf: zaft1-sim [OPTIONEN]  (zaft1-sim --help)");
      return 2;
    }
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  Sim sim;
  Options options;
  // Tests whether there is a status, not its value: --help yields 0 and must still end the run.
  if (const std::optional<int> done = take_options(argc, argv, sim, options)) {
    return *done;
  }
  std::string error;
  // Rejects a bad list before any file or terminal is opened, and gives the device its faults for
  // the time before the first exchange.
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
  // It reports its own errors. On success it prints the terminal's path, so whatever can fail at
  // the start should come before it.
  if (!connect_line(sim.line, options.link)) {
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A reader of standard output may be gone when a hang-up prints the new path; the write then
  // fails instead of ending the program.
  signal(SIGPIPE, SIG_IGN);

  const int status = run(sim, options.link);
  if (!options.link.empty()) {
    // The path is that of the current terminal, which a hang-up may have changed. A link that
    // points elsewhere by now is left alone.
    remove_link(sim.line.path, options.link);
  }
  return status;
}
