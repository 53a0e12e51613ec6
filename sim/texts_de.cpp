// The simulator's German: its help and messages as they always were, byte for byte.
#include <iterator>

#include "sim/texts.h"

namespace {

using T = SimText;

// A hex escape takes in every hex digit that follows, so a literal is closed and reopened where
// the next letter is one of a to f: \xFC directly before "ber" would read as FCBE, too large for a
// char, while Ger\xE4t needs no break. Placeholders must match what the callers pass to say: in
// no_link, %1 is the link and %2 the reason. The help is printed as it stands and so ends with its
// own line break; sim_error adds one to a message. Its figures repeat constants elsewhere and
// change with them: 20 ms is look_interval, 1600 is completion_ms.
constexpr CatalogueEntry<SimText> entries[] = {
    {T::help,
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
     "        Auslesen: nach der Antwort F\xFCllbytes 55, bis es 1100 Bytes sind, sofort "
     "gesendet,\n"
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
     "        das Programm sendet, bevor das Ger\xE4t und das --log es sehen, und was das "
     "Ger\xE4t\n"
     "        sendet, bevor es ins Terminal geht. Die Leitung folgt der Liste, sobald das "
     "Ger\xE4t\n"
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
     "        ms zu sp\xE4t beantwortet (wie delay=MS), jeder sp\xE4tere gar nicht; ein "
     "Austausch,\n"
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
     "  2   falscher Aufruf: eine unbekannte Option, eine ohne ihren Wert oder eine falsche "
     "LISTE\n"},
    {T::usage_hint, "Aufruf: zaft1-sim [OPTIONEN]  (zaft1-sim --help)"},
    {T::option_without_value, "%1 ohne Wert"},
    {T::unknown_option, "unbekannte Option %1"},
    {T::unknown_fault, "unbekannte St\xF6rung: %1"},
    {T::fault_list_ignored, "%1; das Ger\xE4t verh\xE4lt sich richtig"},
    {T::state_unwritable, "die Einstellung (--state) l\xE4sst sich nicht schreiben: %1"},
    {T::no_terminal, "kein Pseudo-Terminal: %1"},
    {T::no_link, "--link %1: kein Link auf das Terminal: %2"},
    {T::line_log_unwritable,
     "ins Leitungsprotokoll (--line-log) l\xE4sst sich nicht schreiben: %1"},
    {T::log_unwritable, "ins Protokoll (--log) l\xE4sst sich nicht schreiben: %1"},

    {T::exchange_finding, "Austausch %1: %2"},
    {T::settings_unreadable, "Einstellung nicht lesbar: %1"},
    {T::not_9600_baud, "nicht 9600 Baud"},
    {T::not_8_data_bits, "nicht 8 Datenbits"},
    {T::parity_on, "Parit\xE4t an"},
    {T::two_stop_bits, "2 Stoppbits"},
    {T::rts_cts_on, "RTS/CTS-Flusssteuerung an"},
    {T::xon_xoff_on, "XON/XOFF-Flusssteuerung an"},
    {T::input_stripped, "empfangene Bytes auf 7 Bit gek\xFCrzt"},
    {T::output_translated, "gesendete Bytes umgesetzt"},
    {T::input_translated, "empfangene Bytes umgesetzt oder als Echo zur\xFC"
                          "ck"},

    {T::no_such_file, "Datei oder Ordner fehlt"},
    {T::no_permission, "keine Berechtigung"},
    {T::not_a_link, "dort steht eine andere Datei als ein Link"},
    {T::a_folder, "ein Ordner"},
    {T::no_space, "kein Platz mehr"},
    {T::read_only, "nur lesbares Dateisystem"},
};
// SimText::count stands last in the enumeration and so equals the number of ids before it:
// read_only is 27, count is 28, and the table holds 28 entries. An id added to SimText raises
// count to 29 and stops the build here until its German text is added, instead of leaving a
// message without words at run time. New ids therefore go before count, never after it. The check
// compares totals only; it does not look at which id an entry carries, so an entry must be added
// under its own id.
static_assert(std::size(entries) == sim_text_count, "a text for every id");

} // namespace

// The table has a name local to this file, and this object is what the rest of the program reaches
// it by: texts.cpp puts its address into spoken. A const object at namespace scope is visible only
// in its own file unless it is declared extern, so the word, here and in texts.h, is what lets the
// linker join the two. The table is passed as a template argument, which requires an object with
// static storage, so entries cannot move into a function as an ordinary local variable.
extern const Catalogue german_sim_texts = CatalogueOf<entries>::catalogue;
