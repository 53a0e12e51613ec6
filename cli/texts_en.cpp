// The command line's English, for every user whose language is not German. Scripts read the
// JSON's codes, which are the same in every language; these words are for people.
#include <iterator>

#include "cli/texts.h"

namespace {

using T = Text;

// A %number names an argument, not a place in the sentence: outcome_checksum_mismatch puts %2
// before %1, and outcome_line_failed uses %3 alone. Keep the numbers as the German entry of the
// same id has them and do not close the gaps. Spaces and punctuation at the edges belong to the
// text, since some entries are pieces of a sentence: nothing_sent starts with "; ", after_that
// with a space, no_descriptor_to ends in ": ", and closed_before_exchange has %5 directly after
// its last word. One and many are separate ids, as in verify_one_differs and verify_differ, so no
// plural is formed from a number.
constexpr CatalogueEntry<Text> entries[] = {
    {T::no_command, "no command given"},
    {T::port_given_twice, "port %1 given twice with --port"},
    {T::same_port, "--port %1 and --port %2 are the same port"},
    {T::unknown_command, "unknown command %1"},
    {T::stdout_unwritable, "zaft1-cli: standard output cannot be written"},

    {T::one_value_unsendable, "one value cannot be sent as the file has it"},
    {T::values_unsendable, "%1 values cannot be sent as the file has them"},
    {T::nothing_sent, "; nothing was sent."},
    {T::device_not_asked, "; the device was not asked."},
    {T::program_would_send_nothing, "; program would send nothing."},
    {T::disagreement, "the device's replies do not agree (%1 read-outs, no two alike); the line "
                      "corrupts bytes."},
    {T::took_uploads, " It took %1 uploads."},
    {T::took_one_connection, " It took 1 new connection."},
    {T::took_connections, " It took %1 new connections."},
    {T::took_uploads_and_one_connection, " It took %1 uploads and 1 new connection."},
    {T::took_uploads_and_connections, " It took %1 uploads and %2 new connections."},
    {T::line_failed_earlier, " Before that the line failed when the set-up had been sent in whole "
                             "or in part; the device may hold it."},
    {T::line_failed_amid_upload,
     " The set-up had been sent in whole or in part by then; the device may hold it."},
    {T::after_that, " After that: %1"},
    {T::read_back_same, " Read back: the same."},
    {T::read_back_one_differs, " Read back: 1 field differs from what was sent."},
    {T::read_back_differ, " Read back: %1 fields differ from what was sent."},
    {T::read_back_failed, " Reading back to check: %1"},
    {T::settings_refused, "Settings %1: %2; nothing was sent."},
    {T::stored_port_unusable, "%1: [Kommunikation] COM=%2: %3; nothing was sent."},
    {T::stored_port_from, "# %1 from %2"},
    {T::several_devices, "%1 devices; %2"},
    {T::file_cannot_be_made, "the file cannot be made here"},
    {T::read_needs_folder,
     "read with several --port needs -o FOLDER (a folder that exists); %1 is none"},
    {T::ports_make_one_file, "--port %1 and --port %2 make the same file %3"},
    {T::read_saved, "%1: patterns were loaded from the device and saved in %2."},
    {T::stream_refused, "%1: does not take the patterns (in whole)."},
    {T::file_unwritten, "%1: the file cannot be written; it is unchanged."},
    {T::read_needs_target, "read with several --port needs -o FOLDER or --json"},
    {T::verify_equal, "%1: the device matches %2."},
    {T::verify_one_differs, "%1: 1 field differs from %2."},
    {T::verify_differ, "%1: %2 fields differ from %3."},
    {T::one_port_listed, "1 serial port found."},
    {T::ports_listed, "%1 serial ports found."},
    {T::found_zaft, "%1: ZAFT-1 (checksum %2)."},
    {T::something_else_answered, "%1: something else answered (%2)"},
    {T::zafts_found, "%1 ZAFT-1 found."},
    {T::no_port_found, "no serial port found."},
    {T::no_zaft_on_port, "no ZAFT-1 on the port."},
    {T::no_zaft_on_ports, "no ZAFT-1 on the %1 ports."},

    {T::outcome_confirmed, "patterns were loaded into the device (checksum %1)."},
    {T::outcome_accepted, "patterns were loaded from the device (checksum %1)."},
    {T::outcome_port_not_opened, "the port cannot be opened: %3"},
    {T::outcome_port_busy, "the port is busy, another program holds it."},
    {T::outcome_port_busy_because, "the port is busy, another program holds it (%3)."},
    {T::outcome_line_failed, "the line failed: %3."},
    {T::line_failed_without_facts, "the port takes no data or was disconnected"},
    {T::outcome_no_reply, "no reply from the device."},
    {T::outcome_line_error, "the line reported an error (parity, framing, overrun or break) while "
                            "the reply came; it does not count."},
    {T::outcome_checksum_mismatch, "the checksum differs: device %2, computed %1."},
    {T::outcome_pattern_does_not_fit, "pattern too long for the device."},
    {T::outcome_no_checksum_text, "reply without a checksum; the device confirmed nothing."},
    {T::outcome_garbled_reply, "garbled reply: before, in or after the checksum stand characters "
                               "that no ZAFT-1 sends; it does not count."},
    {T::outcome_not_completed, "checksum confirmed, but no completion mark from the device."},
    {T::outcome_missing_end_mark, "data incomplete: the end of the checksum is missing."},
    {T::outcome_missing_begin_mark, "data incomplete: the beginning of the checksum is missing."},
    {T::outcome_missing_start_mark, "data incomplete: the start mark is missing."},
    {T::outcome_marks_out_of_order, "data faulty: marks in the wrong order."},
    {T::outcome_out_of_range, "data faulty: the lengths do not fit the reply."},

    {T::checksum_label, "Checksum:"},
    {T::frame_heading, "Data sent (%1 bytes):"},
    {T::difference, "  %1: file %2, device %3"},
    {T::empty_value, "(empty)"},
    {T::attempt_heading, "# %1: %2, attempt %3"},
    {T::bytes_not_traced, "... %1 more bytes not recorded"},

    {T::label_start_condition_ch1, "Start condition channel 1"},
    {T::label_start_condition_ch2, "Start condition channel 2"},
    {T::label_start_condition_duration, "Start condition duration"},
    {T::label_delay_ch1, "Delay channel 1"},
    {T::label_delay_ch2, "Delay channel 2"},
    {T::label_zero_duration_ch1, "Duration '0' channel 1"},
    {T::label_one_duration_ch1, "Duration '1' channel 1"},
    {T::label_zero_duration_ch2, "Duration '0' channel 2"},
    {T::label_one_duration_ch2, "Duration '1' channel 2"},
    {T::label_run_count, "Runs (0=endless)"},
    {T::label_pattern_ch1, "Pattern channel 1"},
    {T::label_pattern_ch2, "Pattern channel 2"},

    {T::setting_baud_rate, "the baud rate"},
    {T::setting_data_size, "the data bits"},
    {T::setting_parity, "the parity"},
    {T::setting_stop_size, "the stop bits"},
    {T::setting_outbound_flow, "the flow control for sending"},
    {T::setting_inbound_flow, "the flow control for receiving"},
    {T::setting_rts, "RTS"},
    {T::setting_purge, "the purge of the buffers"},
    {T::value_baud_rate, "%1 baud"},
    {T::value_data_size, "%1 data bits"},
    {T::value_parity, "parity %1"},
    {T::value_stop_size, "%1 stop bits"},
    {T::value_outbound_flow, "flow control for sending %1"},
    {T::value_inbound_flow, "flow control for receiving %1"},
    {T::value_rts, "RTS %1"},
    {T::value_purge, "purged: %1"},
    {T::value_other, "value %1"},
    {T::parity_none, "none"},
    {T::parity_odd, "odd"},
    {T::parity_even, "even"},
    {T::parity_mark, "mark"},
    {T::parity_space, "space"},
    {T::stop_one, "1"},
    {T::stop_two, "2"},
    {T::stop_one_and_a_half, "1.5"},
    {T::flow_none, "none"},
    {T::flow_xon_xoff, "XON/XOFF"},
    {T::flow_rts_cts, "RTS/CTS"},
    {T::flow_dcd, "DCD"},
    {T::flow_dtr, "DTR"},
    {T::flow_dsr, "DSR"},
    {T::rts_on, "on"},
    {T::rts_off, "off"},
    {T::purge_receive, "receive buffer"},
    {T::purge_transmit, "transmit buffer"},
    {T::purge_both, "both buffers"},

    {T::no_network, "the system starts no network connections"},
    {T::no_such_host, "host name %1 not found"},
    {T::lookup_timed_out, "host name %1 not resolved within %2 ms"},
    {T::connection_refused, "connection to %1 refused (no server waits there)"},
    {T::connect_timed_out, "no connection to %1 within %2 ms"},
    {T::connect_failed, "no connection to %1: %5"},
    {T::server_busy, "the server reports \"%3\""},
    {T::closed_before_exchange, "the server closed the connection before the exchange%5"},
    {T::binary_refused, "the server refuses Telnet BINARY; the data would not arrive unchanged"},
    {T::com_port_refused, "the server refuses COM-PORT-OPTION (no RFC 2217); the line cannot be "
                          "set up (socket:// takes the server's settings)"},
    {T::no_negotiation, "the server does not answer the Telnet negotiation within %2 ms; is it a "
                        "socket:// port?"},
    {T::telnet_on_raw_port, "the server speaks Telnet; take rfc2217:// for it, not socket://"},
    {T::not_telnet_server, "the server does not speak Telnet (RFC 2217); is it a socket:// port?"},
    {T::setting_different, "the server reports %1 instead of %2"},
    {T::setting_unconfirmed, "the server did not confirm %1 (%2) within %3 ms"},
    {T::server_closed, "the server closed the connection"},
    {T::connection_broken, "the connection to the server is broken"},
    {T::server_takes_nothing, "the server takes no data"},
    {T::subnegotiation_too_long, "the server sends a Telnet subnegotiation of more than %4 bytes"},
    {T::not_telnet, "the server sends no valid Telnet"},
    {T::no_descriptor_to, "no connection to %1: "},
    {T::no_descriptor, "the program has as many files open as the system allows"},

    {T::not_an_address, "not a network address (rfc2217://HOST:PORT or socket://HOST:PORT)"},
    {T::unknown_scheme, "unknown scheme \"%1\" (known: rfc2217, socket)"},
    {T::ipv6_unclosed, "IPv6 address without its closing bracket"},
    {T::ipv6_invalid, "invalid IPv6 address \"%1\""},
    {T::ipv6_without_port, "\":PORT\" must follow the IPv6 address"},
    {T::ipv6_without_brackets, "an IPv6 address goes in square brackets: [ADDRESS]:PORT"},
    {T::invalid_host, "invalid host name \"%1\""},
    {T::no_host, "no host name before the port number"},
    {T::no_port, "no port number (HOST:PORT)"},
    {T::port_out_of_range, "port number outside 1 to 65535"},
    {T::after_port, "characters after the port number: \"%1\""},

    {T::early_bytes_dropped, "%1 bytes dropped before the exchange"},
    {T::line_errors_reported, "the server reports on the line:"},
    {T::overrun, "overrun"},
    {T::parity_error, "parity error"},
    {T::framing_error, "framing error"},
    {T::break_condition, "break"},

    {T::no_such_device, "no such device"},
    {T::no_permission, "permission denied"},
    {T::no_permission_join_group, "permission denied (is the user in the group %1?)"},
    {T::no_permission_for_group, "permission denied (the device's group %1 may not open it)"},
    {T::not_a_serial_port, "not a serial port"},
    {T::io_error, "input/output error"},
    {T::a_folder, "a folder, not a port"},
    {T::winsock_refused, "connection refused"},
    {T::winsock_timed_out, "timed out"},
    {T::winsock_unreachable, "host unreachable"},
    {T::winsock_name_not_found, "name not found"},
    {T::winsock_error, "Winsock error %1"},

    {T::file_missing, "file not found"},
    {T::file_unreadable, "the file cannot be read"},
    {T::not_a_regular_file, "not a regular file (a folder, a device or a pipe)"},
    {T::file_too_large, "too large for a pattern file"},
    {T::settings_file_too_large, "too large for a settings file"},
    {T::not_a_pattern_file, "not a pattern file (none of the sections %1)"},
    {T::utf8_bom, "begins with a UTF-8 byte order mark (EF BB BF): Windows does not see the first "
                  "section behind it, Wine reads the whole file as UTF-8"},
    {T::key_missing, "missing"},
    {T::value_cut, "has %1 characters; the window reads only the first %2"},
    {T::pattern_too_long,
     "has %1 characters, the device holds at most %3 bits; the window reads only the first %2"},
    {T::not_an_integer, "not an integer from -2147483648 to 2147483647"},
    {T::not_0_or_1, "neither 0 nor 1"},
    {T::other_than_0_and_1, "holds characters other than 0 and 1"},
    {T::sends_endless, "%1 = endless"},
    {T::sends_empty_pattern, "an empty pattern"},
    {T::sends_nothing_too_long, "nothing (pattern too long)"},
    {T::finding, "[%1] %2%3: %4 (the window sends %5)"},

    {T::port_needs_name, "--port needs the name of a port"},
    {T::output_needs_name, "-o needs a file name (or - for standard output)"},
    {T::retries_range, "--retries needs a number from 0 to %1"},
    {T::net_timeout_range, "--net-timeout needs a number of milliseconds from 1 to %1"},
    {T::net_latency_range, "--net-latency needs a number of milliseconds from 0 to %1"},
    {T::option_not_for, "option %1 does not apply to %2"},
    {T::needs_one_file, "%1 needs exactly one pattern file"},
    {T::takes_no_file, "%1 takes no file"},
    {T::to_save_use_o, "; to save, -o FILE"},
    {T::json_and_stdout, "--json and -o - both write to standard output; with --json the "
                         "patterns are in the result already (fields)"},
    {T::help_one_command, "help names one command at most"},
    {T::talks_to_no_device, "%1 talks to no device; --port does not apply here"},
    {T::talks_to_one_device, "%1 talks to exactly one device; give --port once at most"},
    {T::option_needs_port, "option %1 needs a port"},
    {T::option_needs_value, "option %1 needs a value"},
    {T::unknown_option, "unknown option %1"},

    {T::help_head, "zaft1-cli %1 \x96 program, read out and check the ZAFT-1"},
    {T::usage_heading, "Usage:"},
    {T::options_heading, "Options:"},
    {T::examples_heading, "Examples:"},
    {T::help_tail, "File names without the ending .bmu get it appended, as in the window.\n"
                   "After --, no word is an option (zaft1-cli show -- -x.bmu).\n"
                   "zaft1-cli help COMMAND shows a command with examples."},
    {T::exit_codes,
     "Exit codes:\n"
     "  0   done\n"
     "  1   the device refused or differs (checksum wrong on an upload in a reply as the device\n"
     "      sends it, a difference on reading back or in verify, also after every repetition)\n"
     "  2   no reply, an incomplete or faulty reply (on an upload also one that no device\n"
     "      sends), a read-out reply with a wrong checksum, no completion mark in time, the line\n"
     "      failed (also when the port does not open again after it) or replies that do not\n"
     "      agree (also after every repetition)\n"
     "  3   the port cannot be opened or is busy\n"
     "  4   a file that cannot be read or written, no pattern file, or values that cannot be\n"
     "      sent exactly as the file has them\n"
     "  64  wrong usage\n"},
    {T::usage_any,
     "Usage: zaft1-cli program|read|verify|show|ports|find|help ...  (zaft1-cli --help)"},
    {T::usage_of, "Usage: zaft1-cli %1  (zaft1-cli help %2)"},
    {T::argument_port, "P"},
    {T::argument_file, "FILE"},
    {T::argument_count, "N"},
    {T::argument_ms, "MS"},

    {T::program_usage, "program FILE.bmu [--port P]... [--no-verify] [--retries N]"},
    {T::program_summary, "load a pattern file into the device, read it back to check"},
    {T::program_details,
     "Checks all twelve values of the file, sends them, waits for the device to confirm and\n"
     "then reads the set-up back to check (--no-verify leaves that out). A difference counts\n"
     "only when a second read-out confirms it; then the file is loaded again. When it took more\n"
     "than one upload or a new connection, the message says so. When the line fails after the\n"
     "set-up was sent in whole or in part, the message says that the device may hold it (exit\n"
     "code 2, also when the port does not open again after it).\n"
     "Several --port load several devices at once; the exit code is the worst."},
    {T::program_examples, "zaft1-cli program takt.bmu --port COM3\n"
                          "    load takt.bmu into the device on COM3 and read it back\n"
                          "zaft1-cli program takt.bmu --port COM3 --port COM4\n"
                          "    two devices at once\n"
                          "zaft1-cli program takt.bmu --port rfc2217://lab-server:2001\n"
                          "    the device on a device server (ser2net with RFC 2217)"},
    {T::read_usage, "read [--port P]... [-o FILE.bmu|FOLDER] [--retries N]"},
    {T::read_summary, "read out the device's set-up, save it as a pattern file or show it"},
    {T::read_details,
     "Two replies must agree byte for byte (the device's checksum misses most corrupted bits).\n"
     "Without -o the pattern file then goes to standard output; -o FILE replaces a file that\n"
     "exists only once the new one is written whole. Several --port read several devices at\n"
     "once: -o FOLDER gets a file for each device, named after its port (every character but\n"
     "letters, digits, dot, minus and underscore becomes _: COM3.bmu, _dev_ttyUSB0.bmu),\n"
     "--json carries each device's set-up; the exit code is the worst."},
    {T::read_examples, "zaft1-cli read --port COM3 -o device.bmu\n"
                       "    read out the device and save it in device.bmu\n"
                       "zaft1-cli read --port COM3 > device.bmu\n"
                       "    the same through standard output\n"
                       "zaft1-cli read --port COM3 --port COM4 -o rig\n"
                       "    two devices at once, into rig/COM3.bmu and rig/COM4.bmu"},
    {T::verify_usage, "verify FILE.bmu [--port P]... [--retries N]"},
    {T::verify_summary, "read out the device and compare it field by field with the file"},
    {T::verify_details,
     "Checks the file as program does, but sends nothing but the read-out request, and judges\n"
     "only after two replies that agree. Several --port compare several devices at once; the\n"
     "exit code is the worst."},
    {T::verify_examples, "zaft1-cli verify takt.bmu --port COM3\n"
                         "    does the device on COM3 match takt.bmu?"},
    {T::show_usage, "show FILE.bmu"},
    {T::show_summary, "show the values, checksum and data sent of a file, without a device"},
    {T::show_details,
     "Shows the values as the device would receive them, and every place in the file that\n"
     "cannot be sent exactly as it stands (exit code 4)."},
    {T::show_examples, "zaft1-cli show takt.bmu\n"
                       "    what program would send"},
    {T::ports_usage, "ports"},
    {T::ports_summary, "list the serial ports present"},
    {T::ports_details,
     "On Linux also the stable names under /dev/serial/by-id with the device they mean."},
    {T::ports_examples, "zaft1-cli ports\n"
                        "    the ports of this computer"},
    {T::find_usage, "find [--port P]..."},
    {T::find_summary, "look for ZAFT-1 devices on every port"},
    {T::find_details,
     "Sends only the read-out request to every port that ports names, or to the ones given, all\n"
     "at once, and names what came back. Exit code 0 when at least one ZAFT-1 answered, 3 when\n"
     "none of the ports could be opened (without permission, say), else 2. A reply that cannot\n"
     "be taken apart or whose checksum differs (the rest of an old one, say) find asks again up\n"
     "to twice (the default of --retries, which find does not take); a port where nothing\n"
     "answers it asks only once."},
    {T::find_examples,
     "zaft1-cli find\n"
     "    which port has a device?\n"
     "zaft1-cli find --port rfc2217://lab-server:2001 --port rfc2217://lab-server:2002\n"
     "    which ports of the device server have a device? (ports never looks in the network)"},
    {T::help_usage, "help [COMMAND]"},
    {T::help_summary, "this help, or a command's with examples"},
    {T::help_details, "zaft1-cli COMMAND --help shows the same."},
    {T::help_examples, "zaft1-cli help program\n"
                       "    all about program"},

    {T::port_help,
     "COM1, COM2, ... or the path of a device (Linux: COMn is /dev/ttyS(n-1), another name\n"
     "without / a path in the current folder); without --port the port from zaft1.ini, as\n"
     "--port would take it (Linux: beside the program, in ~/.config/zaft1/ or /etc/zaft1/; the\n"
     "user's own before the one beside a program in /usr/bin), else COM1; find without --port\n"
     "asks every port that ports names.\n"
     "On a device server: rfc2217://HOST:PORT (Telnet with RFC 2217; the program sets the line\n"
     "to 9600 8N1 without flow control and checks the confirmations) or socket://HOST:PORT\n"
     "(the bytes unchanged; the server sets up the line by its own configuration). HOST: a\n"
     "name, an IPv4 address or [IPv6 address]. Neither is authenticated or encrypted: only in\n"
     "a lab network or through an SSH tunnel (ssh -L)"},
    {T::output_help,
     "save into this file, with several --port into this folder, which exists; - is standard\n"
     "output, a device or a pipe (/dev/null, say) is written as named"},
    {T::json_help, "the result as one JSON object on standard output, also on failures"},
    {T::trace_help,
     "every byte sent and received with its time (ms) on standard error, after the end of each\n"
     "exchange, each attempt on its own"},
    {T::retries_help,
     "repeat up to N times an exchange without a reply, with an incomplete or garbled reply,\n"
     "without a completion mark, on a failed line or with a wrong checksum, and likewise a\n"
     "read-out that no second reply equals (default 2, at most 20)"},
    {T::net_timeout_help,
     "on a device server, wait at most this long for the whole set-up (name, connect,\n"
     "negotiation, confirmation of the settings; default 3000 ms)"},
    {T::net_latency_help,
     "the round trip to the device server, where the program cannot measure it: on socket://\n"
     "through a tunnel or a relay, for nothing answers there before the device; without it the\n"
     "program learns it from a reply that came too late and repeats the exchange. On\n"
     "rfc2217:// it measures it in the negotiation with the server; the longer time counts"},
    {T::no_verify_help,
     "do not read back to check after the upload: then only the device's checksum confirms\n"
     "the upload, and it misses most corrupted bits"},
    {T::help_help, "the help (for the command, when one stands before it)"},
    {T::version_help, "the version number"},
};
// Both languages are measured against the same text_count, so a new id needs an entry in each file
// before the program builds again; a translation cannot be left for later by accident. The
// comparison happens during compilation and costs nothing when the program runs. It sees neither
// the wording nor the %numbers: an entry that drops %2 or swaps it with %1 passes, so compare
// those by eye with the German entry.
static_assert(std::size(entries) == text_count, "a text for every id");

} // namespace

// This table and the German one are both called entries, yet they do not clash: each sits in its
// own file's unnamed namespace and is therefore a different object. CatalogueOf<entries> names a
// different specialisation in each file for the same reason, so english_texts and german_texts get
// separate catalogues. Moving a table out of its unnamed namespace under this name would end that
// separation. The extern is needed for the same linkage reason as on german_texts.
extern const Catalogue english_texts = CatalogueOf<entries>::catalogue;
