// The command line's German: the program's own words, which scripts and tests have read for
// years, so each stays as it is, byte for byte.
#include <iterator>

#include "cli/texts.h"
#include "core/fields.h"

namespace {

using T = Text;

// The fields' labels are the window's own.
constexpr const char *label(ControlId id) { return set_up_field(id).label; }

// The umlauts, sharp s and dash are single Windows-1252 bytes (\xE4, \xDF, \x96), so the bytes do
// not hang on the encoding of this source. A hex escape swallows every hex digit after it, which
// is why some literals are split: "\xFCberein" would be read as \xFCBE, too big for a char, while
// "\xFC" "berein" ends the escape at the quote. "f\xFCr" needs no split, as r is no hex digit.
// Check the next letter for 0-9 or a-f when changing a word. The twelve label texts come from
// set_up_field during compilation, so they follow any change there.
constexpr CatalogueEntry<Text> entries[] = {
    {T::no_command, "kein Befehl angegeben"},
    {T::port_given_twice, "Schnittstelle %1 zweimal bei --port angegeben"},
    {T::same_port, "--port %1 und --port %2 sind dieselbe Schnittstelle"},
    {T::unknown_command, "unbekannter Befehl %1"},
    {T::stdout_unwritable, "zaft1-cli: die Standardausgabe l\xE4sst sich nicht schreiben"},

    {T::one_value_unsendable, "ein Wert l\xE4sst sich nicht so senden, wie er in der Datei steht"},
    {T::values_unsendable, "%1 Werte lassen sich nicht so senden, wie sie in der Datei stehen"},
    {T::nothing_sent, "; nichts wurde gesendet."},
    {T::device_not_asked, "; das Ger\xE4t wurde nicht gefragt."},
    {T::program_would_send_nothing, "; program w\xFC"
                                    "rde nichts senden."},
    {T::disagreement,
     "die Antworten des Ger\xE4ts stimmen nicht \xFC"
     "berein (%1 Auslesungen, keine zwei gleich); die Leitung verf\xE4lscht Bytes."},
    {T::took_uploads, " Dazu waren %1 Ladevorg\xE4nge n\xF6tig."},
    {T::took_one_connection, " Dazu war 1 neue Verbindung n\xF6tig."},
    {T::took_connections, " Dazu waren %1 neue Verbindungen n\xF6tig."},
    {T::took_uploads_and_one_connection,
     " Dazu waren %1 Ladevorg\xE4nge und 1 neue Verbindung n\xF6tig."},
    {T::took_uploads_and_connections,
     " Dazu waren %1 Ladevorg\xE4nge und %2 neue Verbindungen n\xF6tig."},
    {T::line_failed_earlier, " Zuvor fiel die Leitung aus, als die Einstellung schon ganz oder zum "
                             "Teil gesendet war; das Ger\xE4t h\xE4lt sie wom\xF6glich."},
    {T::line_failed_amid_upload, " Die Einstellung war da schon ganz oder zum Teil gesendet; das "
                                 "Ger\xE4t h\xE4lt sie wom\xF6glich."},
    {T::after_that, " Danach: %1"},
    {T::read_back_same, " Zur\xFC"
                        "ckgelesen: gleich."},
    {T::read_back_one_differs, " Zur\xFC"
                               "ckgelesen: 1 Feld weicht vom Gesendeten ab."},
    {T::read_back_differ, " Zur\xFC"
                          "ckgelesen: %1 Felder weichen vom Gesendeten ab."},
    {T::read_back_failed, " Zur\xFC"
                          "cklesen zur Kontrolle: %1"},
    {T::settings_refused, "Einstellungen %1: %2; nichts wurde gesendet."},
    {T::stored_port_unusable, "%1: [Kommunikation] COM=%2: %3; nichts wurde gesendet."},
    {T::stored_port_from, "# %1 aus %2"},
    {T::several_devices, "%1 Ger\xE4te; %2"},
    {T::file_cannot_be_made, "Datei l\xE4sst sich hier nicht anlegen"},
    {T::read_needs_folder,
     "read mit mehreren --port braucht -o ORDNER (einen vorhandenen Ordner); %1 ist keiner"},
    {T::ports_make_one_file, "--port %1 und --port %2 erg\xE4"
                             "ben dieselbe Datei %3"},
    {T::read_saved, "%1: Bitmuster wurden vom Ger\xE4t geladen und in %2 gespeichert."},
    {T::stream_refused, "%1: nimmt die Bitmuster nicht (ganz) an."},
    {T::file_unwritten, "%1: Datei l\xE4sst sich nicht schreiben; sie ist unver\xE4ndert."},
    {T::read_needs_target, "read mit mehreren --port braucht -o ORDNER oder --json"},
    {T::verify_equal, "%1: Ger\xE4t stimmt mit %2 \xFC"
                      "berein."},
    {T::verify_one_differs, "%1: 1 Feld weicht von %2 ab."},
    {T::verify_differ, "%1: %2 Felder weichen von %3 ab."},
    {T::one_port_listed, "1 serielle Schnittstelle gefunden."},
    {T::ports_listed, "%1 serielle Schnittstellen gefunden."},
    {T::found_zaft, "%1: ZAFT-1 (Pr\xFC"
                    "fsumme %2)."},
    {T::something_else_answered, "%1: etwas anderes antwortete (%2)"},
    {T::zafts_found, "%1 ZAFT-1 gefunden."},
    {T::no_port_found, "keine serielle Schnittstelle gefunden."},
    {T::no_zaft_on_port, "kein ZAFT-1 an der Schnittstelle."},
    {T::no_zaft_on_ports, "kein ZAFT-1 an den %1 Schnittstellen."},

    {T::outcome_confirmed, "Bitmuster wurden auf das Ger\xE4t geladen (Pr\xFC"
                           "fsumme %1)."},
    {T::outcome_accepted, "Bitmuster wurden vom Ger\xE4t geladen (Pr\xFC"
                          "fsumme %1)."},
    {T::outcome_port_not_opened, "Schnittstelle l\xE4sst sich nicht \xF6"
                                 "ffnen: %3"},
    {T::outcome_port_busy, "Schnittstelle belegt, ein anderes Programm h\xE4lt sie."},
    {T::outcome_port_busy_because, "Schnittstelle belegt, ein anderes Programm h\xE4lt sie (%3)."},
    {T::outcome_line_failed, "Leitung ausgefallen: %3."},
    {T::line_failed_without_facts, "die Schnittstelle nimmt keine Daten an oder wurde getrennt"},
    {T::outcome_no_reply, "keine Antwort vom Ger\xE4t."},
    {T::outcome_line_error, "die Leitung meldete einen Fehler (Parit\xE4t, Rahmen, \xDC"
                            "berlauf oder Break), w\xE4hrend die Antwort kam; sie z\xE4hlt nicht."},
    {T::outcome_checksum_mismatch, "Pr\xFC"
                                   "fsumme stimmt nicht: Ger\xE4t %2, berechnet %1."},
    {T::outcome_pattern_does_not_fit, "Bitmuster zu lang f\xFCr das Ger\xE4t."},
    {T::outcome_no_checksum_text, "Antwort ohne Pr\xFC"
                                  "fsumme; das Ger\xE4t hat nichts best\xE4tigt."},
    {T::outcome_garbled_reply,
     "Antwort gest\xF6rt: vor, in oder nach der Pr\xFC"
     "fsumme stehen Zeichen, die kein ZAFT-1 sendet; sie z\xE4hlt nicht."},
    {T::outcome_not_completed, "Pr\xFC"
                               "fsumme best\xE4tigt, aber keine Fertigmeldung des Ger\xE4ts."},
    {T::outcome_missing_end_mark, "Daten unvollst\xE4ndig: das Ende der Pr\xFC"
                                  "fsumme fehlt."},
    {T::outcome_missing_begin_mark, "Daten unvollst\xE4ndig: der Anfang der Pr\xFC"
                                    "fsumme fehlt."},
    {T::outcome_missing_start_mark, "Daten unvollst\xE4ndig: das Startzeichen fehlt."},
    {T::outcome_marks_out_of_order, "Daten fehlerhaft: Zeichen in falscher Reihenfolge."},
    {T::outcome_out_of_range, "Daten fehlerhaft: die L\xE4ngen passen nicht zur Antwort."},

    {T::checksum_label, "Pr\xFC"
                        "fsumme:"},
    {T::frame_heading, "Sendedaten (%1 Bytes):"},
    {T::difference, "  %1: Datei %2, Ger\xE4t %3"},
    {T::empty_value, "(leer)"},
    {T::attempt_heading, "# %1: %2, Versuch %3"},
    {T::bytes_not_traced, "... %1 weitere Bytes nicht aufgezeichnet"},

    {T::label_start_condition_ch1, label(control::start_condition_ch1)},
    {T::label_start_condition_ch2, label(control::start_condition_ch2)},
    {T::label_start_condition_duration, label(control::start_condition_duration)},
    {T::label_delay_ch1, label(control::delay_ch1)},
    {T::label_delay_ch2, label(control::delay_ch2)},
    {T::label_zero_duration_ch1, label(control::zero_duration_ch1)},
    {T::label_one_duration_ch1, label(control::one_duration_ch1)},
    {T::label_zero_duration_ch2, label(control::zero_duration_ch2)},
    {T::label_one_duration_ch2, label(control::one_duration_ch2)},
    {T::label_run_count, label(control::run_count)},
    {T::label_pattern_ch1, label(control::pattern_ch1)},
    {T::label_pattern_ch2, label(control::pattern_ch2)},

    {T::setting_baud_rate, "die Baudrate"},
    {T::setting_data_size, "die Datenbits"},
    {T::setting_parity, "die Parit\xE4t"},
    {T::setting_stop_size, "die Stoppbits"},
    {T::setting_outbound_flow, "die Flusskontrolle beim Senden"},
    {T::setting_inbound_flow, "die Flusskontrolle beim Empfang"},
    {T::setting_rts, "RTS"},
    {T::setting_purge, "das Leeren der Puffer"},
    {T::value_baud_rate, "%1 Baud"},
    {T::value_data_size, "%1 Datenbits"},
    {T::value_parity, "Parit\xE4t %1"},
    {T::value_stop_size, "%1 Stoppbits"},
    {T::value_outbound_flow, "Flusskontrolle beim Senden %1"},
    {T::value_inbound_flow, "Flusskontrolle beim Empfang %1"},
    {T::value_rts, "RTS %1"},
    {T::value_purge, "geleert: %1"},
    {T::value_other, "Wert %1"},
    {T::parity_none, "keine"},
    {T::parity_odd, "ungerade"},
    {T::parity_even, "gerade"},
    {T::parity_mark, "Mark"},
    {T::parity_space, "Space"},
    {T::stop_one, "1"},
    {T::stop_two, "2"},
    {T::stop_one_and_a_half, "1,5"},
    {T::flow_none, "keine"},
    {T::flow_xon_xoff, "XON/XOFF"},
    {T::flow_rts_cts, "RTS/CTS"},
    {T::flow_dcd, "DCD"},
    {T::flow_dtr, "DTR"},
    {T::flow_dsr, "DSR"},
    {T::rts_on, "an"},
    {T::rts_off, "aus"},
    {T::purge_receive, "Empfangspuffer"},
    {T::purge_transmit, "Sendepuffer"},
    {T::purge_both, "beide Puffer"},

    {T::no_network, "das System startet keine Netzverbindungen"},
    {T::no_such_host, "Rechnername %1 nicht gefunden"},
    {T::lookup_timed_out, "Rechnername %1 innerhalb von %2 ms nicht aufgel\xF6st"},
    {T::connection_refused, "Verbindung zu %1 abgewiesen (dort wartet kein Server)"},
    {T::connect_timed_out, "keine Verbindung zu %1 innerhalb von %2 ms"},
    {T::connect_failed, "keine Verbindung zu %1: %5"},
    {T::server_busy, "der Server meldet \"%3\""},
    {T::closed_before_exchange, "der Server hat die Verbindung vor dem Austausch geschlossen%5"},
    {T::binary_refused,
     "der Server lehnt Telnet BINARY ab; die Daten k\xE4men nicht unver\xE4ndert an"},
    {T::com_port_refused,
     "der Server lehnt COM-PORT-OPTION ab (kein RFC 2217); die Leitung l\xE4sst sich nicht "
     "einstellen (socket:// nimmt die Einstellung des Servers)"},
    {T::no_negotiation, "der Server beantwortet die Telnet-Verhandlung nicht innerhalb von %2 ms; "
                        "ist es ein socket://-Port?"},
    {T::telnet_on_raw_port,
     "der Server spricht Telnet; f\xFCr ihn ist rfc2217:// zu nehmen, nicht socket://"},
    {T::not_telnet_server, "der Server spricht kein Telnet (RFC 2217); ist es ein socket://-Port?"},
    {T::setting_different, "der Server meldet %1 statt %2"},
    {T::setting_unconfirmed, "der Server hat %1 nicht best\xE4tigt (%2) innerhalb von %3 ms"},
    {T::server_closed, "der Server hat die Verbindung geschlossen"},
    {T::connection_broken, "die Verbindung zum Server ist gest\xF6rt"},
    {T::server_takes_nothing, "der Server nimmt keine Daten an"},
    {T::subnegotiation_too_long,
     "der Server sendet eine Telnet-Unterverhandlung von mehr als %4 Bytes"},
    {T::not_telnet, "der Server sendet kein g\xFCltiges Telnet"},
    {T::no_descriptor_to, "keine Verbindung zu %1: "},
    {T::no_descriptor, "das Programm hat so viele Dateien offen, wie das System erlaubt"},

    {T::not_an_address,
     "keine Netzwerkadresse (rfc2217://RECHNER:PORT oder socket://RECHNER:PORT)"},
    {T::unknown_scheme, "unbekanntes Schema \"%1\" (bekannt: rfc2217, socket)"},
    {T::ipv6_unclosed, "IPv6-Adresse ohne schlie\xDF"
                       "ende Klammer"},
    {T::ipv6_invalid, "ung\xFCltige IPv6-Adresse \"%1\""},
    {T::ipv6_without_port, "nach der IPv6-Adresse muss \":PORT\" folgen"},
    {T::ipv6_without_brackets, "eine IPv6-Adresse geh\xF6rt in eckige Klammern: [ADRESSE]:PORT"},
    {T::invalid_host, "ung\xFCltiger Rechnername \"%1\""},
    {T::no_host, "kein Rechnername vor der Portnummer"},
    {T::no_port, "keine Portnummer (RECHNER:PORT)"},
    {T::port_out_of_range, "Portnummer au\xDF"
                           "erhalb von 1 bis 65535"},
    {T::after_port, "Zeichen nach der Portnummer: \"%1\""},

    {T::early_bytes_dropped, "%1 Bytes vor dem Austausch verworfen"},
    {T::line_errors_reported, "der Server meldet auf der Leitung:"},
    {T::overrun, "\xDC"
                 "berlauf"},
    {T::parity_error, "Parit\xE4tsfehler"},
    {T::framing_error, "Rahmenfehler"},
    {T::break_condition, "Break"},

    {T::no_such_device, "kein solches Ger\xE4t"},
    {T::no_permission, "keine Berechtigung"},
    {T::no_permission_join_group, "keine Berechtigung (geh\xF6rt der Benutzer zur Gruppe %1?)"},
    {T::no_permission_for_group,
     "keine Berechtigung (die Gruppe %1 des Ger\xE4ts darf es nicht \xF6"
     "ffnen)"},
    {T::not_a_serial_port, "keine serielle Schnittstelle"},
    {T::io_error, "Ein-/Ausgabefehler"},
    {T::a_folder, "ein Ordner, keine Schnittstelle"},
    {T::winsock_refused, "Verbindung abgewiesen"},
    {T::winsock_timed_out, "Zeit abgelaufen"},
    {T::winsock_unreachable, "Rechner nicht erreichbar"},
    {T::winsock_name_not_found, "Name nicht gefunden"},
    {T::winsock_error, "Winsock-Fehler %1"},

    {T::file_missing, "Datei nicht gefunden"},
    {T::file_unreadable, "Datei l\xE4sst sich nicht lesen"},
    {T::not_a_regular_file, "keine gew\xF6hnliche Datei (ein Ordner, ein Ger\xE4t oder eine Pipe)"},
    {T::file_too_large, "zu gro\xDF f\xFCr eine Bitmuster-Datei"},
    {T::settings_file_too_large, "zu gro\xDF f\xFCr eine Einstellungsdatei"},
    {T::not_a_pattern_file, "keine Bitmuster-Datei (keiner der Abschnitte %1)"},
    {T::utf8_bom, "beginnt mit einer UTF-8-Kennung (EF BB BF): Windows erkennt dahinter den ersten "
                  "Abschnitt nicht, Wine liest die ganze Datei als UTF-8"},
    {T::key_missing, "fehlt"},
    {T::value_cut, "hat %1 Zeichen; das Fenster liest nur die ersten %2"},
    {T::pattern_too_long, "hat %1 Zeichen, das Ger\xE4t fasst h\xF6"
                          "chstens %3 Bits; das Fenster liest nur die ersten %2"},
    {T::not_an_integer, "keine ganze Zahl von -2147483648 bis 2147483647"},
    {T::not_0_or_1, "weder 0 noch 1"},
    {T::other_than_0_and_1, "enth\xE4lt andere Zeichen als 0 und 1"},
    {T::sends_endless, "%1 = endlos"},
    {T::sends_empty_pattern, "ein leeres Bitmuster"},
    {T::sends_nothing_too_long, "nichts (Bitmuster zu lang)"},
    {T::finding, "[%1] %2%3: %4 (das Fenster sendet %5)"},

    {T::port_needs_name, "--port braucht den Namen einer Schnittstelle"},
    {T::output_needs_name, "-o braucht einen Dateinamen (oder - f\xFCr die Standardausgabe)"},
    {T::retries_range, "--retries braucht eine Zahl von 0 bis %1"},
    {T::net_timeout_range, "--net-timeout braucht eine Zahl von Millisekunden von 1 bis %1"},
    {T::net_latency_range, "--net-latency braucht eine Zahl von Millisekunden von 0 bis %1"},
    {T::option_not_for, "Option %1 gilt nicht f\xFCr %2"},
    {T::needs_one_file, "%1 braucht genau eine Bitmuster-Datei"},
    {T::takes_no_file, "%1 nimmt keine Datei"},
    {T::to_save_use_o, "; zum Speichern -o DATEI"},
    {T::json_and_stdout, "--json und -o - schreiben beide auf die Standardausgabe; die Bitmuster "
                         "stehen mit --json schon im Ergebnis (fields)"},
    {T::help_one_command, "help nennt h\xF6"
                          "chstens einen Befehl"},
    {T::talks_to_no_device, "%1 spricht mit keinem Ger\xE4t; --port geht hier nicht"},
    {T::talks_to_one_device, "%1 spricht mit genau einem Ger\xE4t; geben Sie --port h\xF6"
                             "chstens einmal an"},
    {T::option_needs_port, "Option %1 braucht eine Schnittstelle"},
    {T::option_needs_value, "Option %1 braucht einen Wert"},
    {T::unknown_option, "unbekannte Option %1"},

    {T::help_head, "zaft1-cli %1 \x96 ZAFT-1 programmieren, auslesen, pr\xFC"
                   "fen"},
    {T::usage_heading, "Aufruf:"},
    {T::options_heading, "Optionen:"},
    {T::examples_heading, "Beispiele:"},
    {T::help_tail, "Dateinamen ohne die Endung .bmu bekommen sie angeh\xE4ngt, wie im Fenster.\n"
                   "Nach -- ist kein Wort mehr eine Option (zaft1-cli show -- -x.bmu).\n"
                   "zaft1-cli help BEFEHL zeigt einen Befehl mit Beispielen."},
    {T::exit_codes,
     "Exit-Codes:\n"
     "  0   erledigt\n"
     "  1   das Ger\xE4t hat abgelehnt oder weicht ab (Pr\xFC"
     "fsumme beim Laden falsch in einer Antwort,\n"
     "      wie das Ger\xE4t sie sendet, Unterschied beim Zur\xFC"
     "cklesen oder bei verify, auch nach\n"
     "      allen Wiederholungen)\n"
     "  2   keine Antwort, unvollst\xE4ndige oder fehlerhafte Antwort (beim Laden auch eine, wie\n"
     "      sie kein Ger\xE4t sendet), eine ausgelesene Antwort mit falscher Pr\xFC"
     "fsumme, keine\n"
     "      Fertigmeldung rechtzeitig, Leitung ausgefallen (auch wenn sich die Schnittstelle\n"
     "      danach nicht wieder \xF6"
     "ffnen l\xE4sst) oder Antworten, die nicht \xFC"
     "bereinstimmen (auch\n"
     "      nach allen Wiederholungen)\n"
     "  3   Schnittstelle l\xE4sst sich nicht \xF6"
     "ffnen oder ist belegt\n"
     "  4   Datei nicht lesbar oder schreibbar, keine Bitmuster-Datei, oder Werte, die sich\n"
     "      nicht genau so senden lassen, wie sie in der Datei stehen\n"
     "  64  falscher Aufruf\n"},
    {T::usage_any,
     "Aufruf: zaft1-cli program|read|verify|show|ports|find|help ...  (zaft1-cli --help)"},
    {T::usage_of, "Aufruf: zaft1-cli %1  (zaft1-cli help %2)"},
    {T::argument_port, "P"},
    {T::argument_file, "DATEI"},
    {T::argument_count, "N"},
    {T::argument_ms, "MS"},

    {T::program_usage, "program DATEI.bmu [--port P]... [--no-verify] [--retries N]"},
    {T::program_summary, "Bitmuster-Datei in das Ger\xE4t laden, zur Kontrolle zur\xFC"
                         "cklesen"},
    {T::program_details,
     "Pr\xFC"
     "ft alle zw\xF6lf Werte der Datei, sendet sie, wartet auf die Best\xE4tigung des Ger\xE4ts\n"
     "und liest die Einstellung danach zur Kontrolle zur\xFC"
     "ck (--no-verify l\xE4sst das aus). Eine\n"
     "Abweichung gilt erst, wenn eine zweite Auslesung sie best\xE4tigt; dann wird erneut "
     "geladen.\n"
     "Brauchte es mehr als ein Laden oder eine neue Verbindung, sagt die Meldung das. F\xE4llt "
     "die\n"
     "Leitung aus, nachdem die Einstellung ganz oder zum Teil gesendet war, sagt die Meldung,\n"
     "dass das Ger\xE4t sie wom\xF6glich h\xE4lt (Exit-Code 2, auch wenn sich die Schnittstelle\n"
     "danach nicht wieder \xF6"
     "ffnen l\xE4sst).\n"
     "Mehrere --port laden mehrere Ger\xE4te gleichzeitig; der Exit-Code ist der schlechteste."},
    {T::program_examples, "zaft1-cli program takt.bmu --port COM3\n"
                          "    takt.bmu in das Ger\xE4t an COM3 laden und zur\xFC"
                          "cklesen\n"
                          "zaft1-cli program takt.bmu --port COM3 --port COM4\n"
                          "    zwei Ger\xE4te zugleich\n"
                          "zaft1-cli program takt.bmu --port rfc2217://labor-server:2001\n"
                          "    das Ger\xE4t an einem Ger\xE4teserver (ser2net mit RFC 2217)"},
    {T::read_usage, "read [--port P]... [-o DATEI.bmu|ORDNER] [--retries N]"},
    {T::read_summary,
     "Einstellung des Ger\xE4ts auslesen, als Bitmuster-Datei speichern oder zeigen"},
    {T::read_details,
     "Zwei Antworten m\xFCssen Byte f\xFCr Byte \xFC"
     "bereinstimmen (die Pr\xFC"
     "fsumme des Ger\xE4ts \xFC"
     "bersieht\n"
     "die meisten verf\xE4lschten Bits). Ohne -o steht die Bitmuster-Datei dann auf der\n"
     "Standardausgabe; -o DATEI \xFC"
     "berschreibt eine vorhandene Datei erst, wenn die neue ganz\n"
     "geschrieben ist. Mehrere --port lesen mehrere Ger\xE4te gleichzeitig: -o ORDNER bekommt\n"
     "eine Datei je Ger\xE4t, nach der Schnittstelle benannt (jedes Zeichen au\xDF"
     "er Buchstaben,\n"
     "Ziffern, Punkt, Minus und Unterstrich wird _: COM3.bmu, _dev_ttyUSB0.bmu), --json\n"
     "tr\xE4gt die Einstellung jedes Ger\xE4ts; der Exit-Code ist der schlechteste."},
    {T::read_examples, "zaft1-cli read --port COM3 -o geraet.bmu\n"
                       "    das Ger\xE4t auslesen und in geraet.bmu speichern\n"
                       "zaft1-cli read --port COM3 > geraet.bmu\n"
                       "    dasselbe \xFC"
                       "ber die Standardausgabe\n"
                       "zaft1-cli read --port COM3 --port COM4 -o stand\n"
                       "    zwei Ger\xE4te zugleich, in stand/COM3.bmu und stand/COM4.bmu"},
    {T::verify_usage, "verify DATEI.bmu [--port P]... [--retries N]"},
    {T::verify_summary, "Ger\xE4t auslesen und Feld f\xFCr Feld mit der Datei vergleichen"},
    {T::verify_details,
     "Pr\xFC"
     "ft die Datei wie program, sendet aber nichts als die Anfrage zum Auslesen, und urteilt\n"
     "erst nach zwei Antworten, die \xFC"
     "bereinstimmen. Mehrere --port vergleichen mehrere Ger\xE4te\n"
     "gleichzeitig; der Exit-Code ist der schlechteste."},
    {T::verify_examples, "zaft1-cli verify takt.bmu --port COM3\n"
                         "    stimmt das Ger\xE4t an COM3 mit takt.bmu \xFC"
                         "berein?"},
    {T::show_usage, "show DATEI.bmu"},
    {T::show_summary, "Werte, Pr\xFC"
                      "fsumme und Sendedaten einer Datei zeigen, ohne Ger\xE4t"},
    {T::show_details,
     "Zeigt die Werte so, wie das Ger\xE4t sie erhielte, und jede Stelle der Datei, die sich\n"
     "nicht genau so senden l\xE4sst (Exit-Code 4)."},
    {T::show_examples, "zaft1-cli show takt.bmu\n"
                       "    was program senden w\xFCrde"},
    {T::ports_usage, "ports"},
    {T::ports_summary, "vorhandene serielle Schnittstellen auflisten"},
    {T::ports_details,
     "Unter Linux auch die festen Namen unter /dev/serial/by-id mit dem Ger\xE4t, das sie meinen."},
    {T::ports_examples, "zaft1-cli ports\n"
                        "    die Schnittstellen dieses Rechners"},
    {T::find_usage, "find [--port P]..."},
    {T::find_summary, "an allen Schnittstellen nach ZAFT-1 suchen"},
    {T::find_details,
     "Sendet an jede Schnittstelle, die ports nennt, oder an die angegebenen, gleichzeitig nur\n"
     "die Anfrage zum Auslesen und nennt, was zur\xFC"
     "ckkam. Exit-Code 0, wenn mindestens ein\n"
     "ZAFT-1 antwortete, 3, wenn sich keine der Schnittstellen \xF6"
     "ffnen lie\xDF (etwa ohne\n"
     "Berechtigung), sonst 2. Eine Antwort, die sich nicht auseinandernehmen l\xE4sst oder deren\n"
     "Pr\xFC"
     "fsumme nicht stimmt (etwa der Rest einer alten), fragt find bis zu zweimal erneut (die\n"
     "Vorgabe von --retries, das find nicht nimmt); eine Schnittstelle, an der nichts antwortet,\n"
     "fragt es nur einmal."},
    {T::find_examples,
     "zaft1-cli find\n"
     "    welche Schnittstelle hat ein Ger\xE4t?\n"
     "zaft1-cli find --port rfc2217://labor-server:2001 --port rfc2217://labor-server:2002\n"
     "    welche Ports des Ger\xE4teservers haben ein Ger\xE4t? (ports sucht nie im Netz)"},
    {T::help_usage, "help [BEFEHL]"},
    {T::help_summary, "diese Hilfe, oder die eines Befehls mit Beispielen"},
    {T::help_details, "zaft1-cli BEFEHL --help zeigt dasselbe."},
    {T::help_examples, "zaft1-cli help program\n"
                       "    alles zu program"},

    {T::port_help,
     "COM1, COM2, ... oder der Pfad eines Ger\xE4ts (Linux: COMn ist /dev/ttyS(n-1), ein\n"
     "anderer Name ohne / ein Pfad im aktuellen Ordner); ohne --port die Schnittstelle aus\n"
     "zaft1.ini, wie --port sie n\xE4hme (Linux: neben dem Programm, in ~/.config/zaft1/ oder\n"
     "/etc/zaft1/; die eigene vor der neben einem Programm in /usr/bin), sonst COM1; find\n"
     "fragt ohne --port jede, die ports nennt.\n"
     "An einem Ger\xE4teserver: rfc2217://RECHNER:PORT (Telnet mit RFC 2217; das Programm\n"
     "stellt die Leitung auf 9600 8N1 ohne Flusskontrolle und pr\xFC"
     "ft die Best\xE4tigungen) oder\n"
     "socket://RECHNER:PORT (die Bytes unver\xE4ndert; die Leitung stellt der Server nach\n"
     "seiner eigenen Konfiguration ein). RECHNER: Name, IPv4-Adresse oder [IPv6-Adresse].\n"
     "Beides ist weder authentifiziert noch verschl\xFCsselt: nur im Labornetz oder \xFC"
     "ber\n"
     "einen SSH-Tunnel (ssh -L)"},
    {T::output_help,
     "in diese Datei speichern, mit mehreren --port in diesen vorhandenen Ordner; - ist die\n"
     "Standardausgabe, ein Ger\xE4t oder eine Pipe (etwa /dev/null) wird beschrieben, wie genannt"},
    {T::json_help, "das Ergebnis als ein JSON-Objekt auf der Standardausgabe, auch bei Fehlern"},
    {T::trace_help, "jedes gesendete und empfangene Byte mit Zeit (ms) auf der "
                    "Standardfehlerausgabe,\n"
                    "nach dem Ende jedes Austauschs, jeder Versuch f\xFCr sich"},
    {T::retries_help,
     "einen Austausch ohne Antwort, mit unvollst\xE4ndiger oder gest\xF6rter Antwort, ohne\n"
     "Fertigmeldung, bei ausgefallener Leitung oder falscher Pr\xFC"
     "fsumme bis zu N-mal wiederholen,\n"
     "ebenso ein Auslesen, dem keine zweite Antwort gleicht (Vorgabe 2, h\xF6"
     "chstens 20)"},
    {T::net_timeout_help, "an einem Ger\xE4teserver h\xF6"
                          "chstens so lange auf den ganzen Aufbau warten (Name, Verbinden,\n"
                          "Verhandlung, Best\xE4tigung der Einstellungen; Vorgabe 3000 ms)"},
    {T::net_latency_help,
     "die Umlaufzeit bis zum Ger\xE4teserver, wo das Programm sie nicht messen kann: bei\n"
     "socket:// durch einen Tunnel oder ein Relais, denn dort antwortet nichts vor dem Ger\xE4t;\n"
     "ohne sie lernt es sie an einer Antwort, die zu sp\xE4t kam, und wiederholt den Austausch.\n"
     "Bei rfc2217:// misst es sie an der Verhandlung mit dem Server; die gr\xF6\xDF"
     "ere Zeit gilt"},
    {T::no_verify_help, "nach dem Laden nicht zur Kontrolle zur\xFC"
                        "cklesen: dann best\xE4tigt nur die Pr\xFC"
                        "fsumme des\n"
                        "Ger\xE4ts das Laden, und sie \xFC"
                        "bersieht die meisten verf\xE4lschten Bits"},
    {T::help_help, "die Hilfe (zum Befehl, wenn einer davor steht)"},
    {T::version_help, "die Versionsnummer"},
};
// The array is declared without a size, so std::size gives the number of entries really written,
// and a new id in Text that raises text_count stops the build here until its German is added. With
// the size written in the brackets, a forgotten entry would become a zeroed one and the count
// would still agree. Only the numbers are compared: which ids the entries carry, and in what
// order, is not looked at by this line, so give each id exactly one entry.
static_assert(std::size(entries) == text_count, "a text for every id");

} // namespace

// A const object at namespace scope has internal linkage unless it is declared extern; with the
// word here, this definition can be linked to from other source files even where no earlier
// declaration is in sight. The table itself stays private in the unnamed namespace and leaves the
// file only through this object. It can still be a template argument because it has static storage
// duration, so its address is a constant known to the compiler.
extern const Catalogue german_texts = CatalogueOf<entries>::catalogue;
