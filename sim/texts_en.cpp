// The simulator's English, for every user whose language is not German.
#include <iterator>

#include "sim/texts.h"

namespace {

using T = SimText;

// Pairs each text id with its English wording; the table is constexpr with static storage because
// it is passed below as a template argument. %1 and %2 mark the places for values: no_link has the
// link's path at %1 and the reason at %2, so a rewording must keep both marks and their meaning.
// The help text is a single literal joined from adjacent strings, which is why every line in it
// carries its own \n; without one, two lines would run together. The other texts have no line end
// of their own.
constexpr CatalogueEntry<SimText> entries[] = {
    {T::help,
     "Usage: zaft1-sim [OPTIONS]\n"
     "\n"
     "zaft1-sim plays a ZAFT-1 on a new pseudo-terminal and writes the terminal's path on the\n"
     "first line of standard output; zaft1-cli talks to it as to a device (--port /dev/pts/3,\n"
     "or through the link of --link). It runs until it gets SIGTERM or SIGINT.\n"
     "\n"
     "The device takes an upload block (start mark C8, the record of 42 bytes, then each\n"
     "pattern with as many bytes as the record's length field says, or a mark C9 for an empty\n"
     "pattern at a length of 0 or less), keeps the set-up and answers CA, the checksum as\n"
     "decimal digits, CB and the completion mark CE. The checksum is the integer mean of the\n"
     "record's bytes plus that of each pattern that is not empty. A read-out request (CD) it\n"
     "answers with C8, the record, pattern 1 (or C9), pattern 2 (or C9), CA, the checksum's\n"
     "digits and CB. Before the first upload the device holds the program's initial set-up.\n"
     "\n"
     "Bytes outside a block it passes over; a block with a pattern longer than 256 it drops,\n"
     "and so one that stalls for a second. It takes the bytes in at 9600 baud, one every\n"
     "1.04 ms, so that a block takes as long as on a real line. What it has begun to send it\n"
     "sends, even when a new block or a request comes first, and it stays in the terminal\n"
     "until the program reads or drops it; a byte that the terminal no longer takes because\n"
     "nobody reads is lost, as on a line without flow control.\n"
     "\n"
     "The terminal starts set up wrongly, as a port that another program used: 19200 baud, 2\n"
     "stop bits, XON/XOFF and RTS/CTS flow control (a pseudo-terminal has no parity and always\n"
     "8 data bits), bytes received and sent translated and input by lines, as on a terminal\n"
     "that nobody set raw. Only the program's set-up makes the line right, and the line log\n"
     "(--line-log) shows what it set. Only the echo stays off: an echo would give the device\n"
     "its own replies as input. A new terminal after a hang-up (hangup-after) starts so again.\n"
     "\n"
     "Options:\n"
     "  --link PATH\n"
     "        make PATH a symbolic link to the terminal (dosdevices/com5 of a Wine prefix,\n"
     "        say); a link there is replaced, any other file stays as it is (and the simulator\n"
     "        ends), and the link is removed on ending\n"
     "  --log FILE\n"
     "        append every byte received unchanged to FILE (tests compare the blocks with it)\n"
     "  --fault LIST\n"
     "        misbehave as LIST says (the words stand below); the default is none\n"
     "  --control FILE\n"
     "        at the start of each block and each request read LIST from FILE instead; when\n"
     "        the file is missing or empty, the list of --fault holds. Between the blocks the\n"
     "        device looks into FILE every 20 ms for deaf, flip, drop and seed\n"
     "  --no-pace\n"
     "        send and take in at once instead of one byte every 1.04 ms (9600 baud)\n"
     "  --line-log FILE\n"
     "        at the start of each block and each request check the terminal's settings and\n"
     "        append a line to FILE for each that is not the line's: not 9600 baud, not 8 data\n"
     "        bits, parity on, 2 stop bits, RTS/CTS or XON/XOFF flow control on, bytes received\n"
     "        cut to 7 bits, bytes sent translated, bytes received translated or echoed back\n"
     "        (line ends translated, input by lines, control characters as signals, echo)\n"
     "  --state FILE\n"
     "        write the set-up the device holds as one line of hex digits into FILE: C8, the\n"
     "        record, pattern 1 (or C9) and pattern 2 (or C9), the bytes of a reply to a\n"
     "        request before CA. At the start and after each block that the device keeps (not\n"
     "        with forget); FILE is replaced whole each time (a new file beside it, then\n"
     "        renamed), never written in half\n"
     "  --help, -h\n"
     "        show this text\n"
     "  --version\n"
     "        show the version\n"
     "\n"
     "LIST is one or more of these words, separated by blanks or commas:\n"
     "  none\n"
     "        behave\n"
     "  silent\n"
     "        never answer\n"
     "  wrong-checksum\n"
     "        name a checksum one higher than the right one (upload and read-out)\n"
     "  completion-later=MS\n"
     "        upload: the checksum at once, a byte that is no completion mark MS/2 ms later and\n"
     "        the completion mark MS ms later (default for MS: 1600)\n"
     "  completion-never\n"
     "        upload: the checksum, never the completion mark\n"
     "  late-checksum\n"
     "        upload: the whole reply only 700 ms after the block\n"
     "  short=N\n"
     "        read-out: the reply without its last N bytes (default 1)\n"
     "  drop-head=N\n"
     "        read-out: the reply without its first N bytes (default 1)\n"
     "  mark-in-record\n"
     "        read-out: byte 2 of the record (the low byte of the start condition's duration)\n"
     "        is CB, an end mark of the checksum\n"
     "  long-reply\n"
     "        read-out: after the reply filler bytes 55 up to 1100 bytes, sent at once,\n"
     "        however the pacing goes\n"
     "  delay=MS\n"
     "        each reply begins MS milliseconds later than it would otherwise\n"
     "  noise\n"
     "        before each reply 16 bytes of noise (pseudo-random bytes, neither zero nor one of\n"
     "        the marks C8 to CE)\n"
     "  flip=P\n"
     "        flip one random bit of its 8 in every byte on the line, in both directions, with\n"
     "        the chance P (a decimal fraction from 0 to 1, 0.001 say): what the program sends,\n"
     "        before the device and the --log see it, and what the device sends, before it goes\n"
     "        into the terminal. The line follows the list as soon as the device reads it (at\n"
     "        the start of each block and each request and between the blocks every 20 ms): the\n"
     "        first byte of a block or a request still goes over the line of the list before\n"
     "  drop=P\n"
     "        lose every byte on the line with the chance P, as with flip; a byte that arrives\n"
     "        flip may still flip\n"
     "  seed=N\n"
     "        the seed of the random generator of flip and drop (an integer from 0 to\n"
     "        4294967295, default 1). The generator runs on over all blocks and requests and\n"
     "        starts anew only when a list names another seed than the one it started with (a\n"
     "        list without seed names 1), so that two exchanges one after the other meet\n"
     "        different noise\n"
     "  reply=HEX\n"
     "        answer exactly these bytes (hex digits, two a byte), to a block as to a request\n"
     "  no-pace\n"
     "        as --no-pace, for this exchange\n"
     "  drop-pending\n"
     "        a new block or a new request drops what the device still had to send\n"
     "  late-once=MS\n"
     "        the first block or the first request read with this list is answered MS ms too\n"
     "        late (as delay=MS), every later one not at all; an exchange whose list does not\n"
     "        hold it arms it again\n"
     "  silent-once\n"
     "        the first block or the first request read with this list goes unanswered, every\n"
     "        later one is answered; an exchange whose list does not hold it arms it again\n"
     "  forget\n"
     "        upload: confirm the block as ever, but keep the set-up from before\n"
     "  deaf\n"
     "        read no more from the line, and the line takes nothing more (its output is\n"
     "        stopped, as with a hanging adapter), so that the program's writes stall. It needs\n"
     "        no block: the device looks between the blocks. As soon as it finds a list without\n"
     "        deaf, it drops all that piled up with it and listens again; nothing sent to it\n"
     "        while deaf reaches the --log\n"
     "  hangup-after=MS\n"
     "        MS ms after a block or a request began, close the terminal, as a pulled adapter:\n"
     "        the program is told of a hang-up. Then open a new terminal, as the adapter\n"
     "        plugged in again, point --link at it and write its path as another line of\n"
     "        standard output; the set-up held stays, nothing still to send reaches the new\n"
     "        terminal\n"
     "\n"
     "Exit codes:\n"
     "  0   ended after SIGTERM or SIGINT, or --help or --version\n"
     "  1   a file or the terminal could not be opened or the file of --state could not be\n"
     "      written, or another file than a link stands where --link points\n"
     "  2   wrong usage: an unknown option, one without its value or a wrong LIST\n"},
    {T::usage_hint, "Usage: zaft1-sim [OPTIONS]  (zaft1-sim --help)"},
    {T::option_without_value, "%1 without a value"},
    {T::unknown_option, "unknown option %1"},
    {T::unknown_fault, "unknown fault: %1"},
    {T::fault_list_ignored, "%1; the device behaves"},
    {T::state_unwritable, "the set-up (--state) cannot be written: %1"},
    {T::no_terminal, "no pseudo-terminal: %1"},
    {T::no_link, "--link %1: no link to the terminal: %2"},
    {T::line_log_unwritable, "the line log (--line-log) cannot be written: %1"},
    {T::log_unwritable, "the log (--log) cannot be written: %1"},

    {T::exchange_finding, "Exchange %1: %2"},
    {T::settings_unreadable, "settings unreadable: %1"},
    {T::not_9600_baud, "not 9600 baud"},
    {T::not_8_data_bits, "not 8 data bits"},
    {T::parity_on, "parity on"},
    {T::two_stop_bits, "2 stop bits"},
    {T::rts_cts_on, "RTS/CTS flow control on"},
    {T::xon_xoff_on, "XON/XOFF flow control on"},
    {T::input_stripped, "bytes received cut to 7 bits"},
    {T::output_translated, "bytes sent translated"},
    {T::input_translated, "bytes received translated or echoed back"},

    {T::no_such_file, "no such file or folder"},
    {T::no_permission, "permission denied"},
    {T::not_a_link, "another file than a link stands there"},
    {T::a_folder, "a folder"},
    {T::no_space, "no space left"},
    {T::read_only, "read-only file system"},
};
// Stops the build when the number of rows differs from sim_text_count: the table has 28 rows now,
// so a row added or removed here has to go with a change of that count. Only the number is
// compared, not which ids the rows name.
static_assert(std::size(entries) == sim_text_count, "a text for every id");

} // namespace

// A const object at namespace scope has internal linkage by default in C++; extern gives this one
// external linkage, so that other source files can refer to it. For the same reason it stands
// after the unnamed namespace: inside it, the name would stay local to this file even with extern.
// The table itself can stay local, since it is reached from here as a template argument.
extern const Catalogue english_sim_texts = CatalogueOf<entries>::catalogue;
