// Every word of the command line, by id: help, usage errors, outcomes, line failures, file
// findings, field labels, trace headings. The German texts (texts_de.cpp) are the program's own;
// the English ones (texts_en.cpp) are for every other language. Placeholders %1 to %9 stand for
// the arguments that say gives, in the order the comments name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/catalogue.h"
#include "core/form.h"
#include "core/language.h"

enum class Text : uint16_t {
  // The run (main.cpp).
  no_command,
  port_given_twice, // %1 port
  same_port,        // %1 %2 ports
  unknown_command,  // %1 the word
  stdout_unwritable,

  // The commands (commands.cpp).
  one_value_unsendable,
  values_unsendable, // %1 count
  nothing_sent,
  device_not_asked,
  program_would_send_nothing,
  disagreement, // %1 read-outs compared
  took_uploads, // %1 uploads
  took_one_connection,
  took_connections,                // %1 connections
  took_uploads_and_one_connection, // %1 uploads
  took_uploads_and_connections,    // %1 uploads, %2 connections
  line_failed_earlier,
  line_failed_amid_upload,
  after_that, // %1 what came of the run after it
  read_back_same,
  read_back_one_differs,
  read_back_differ,     // %1 count
  read_back_failed,     // %1 why
  settings_refused,     // %1 settings file, %2 why
  stored_port_unusable, // %1 settings file, %2 the value, %3 what is wrong with it
  stored_port_from,     // %1 port, %2 settings file
  several_devices,      // %1 count, %2 the worst device's line
  file_cannot_be_made,
  read_needs_folder,   // %1 what -o names
  ports_make_one_file, // %1 %2 ports, %3 file
  read_saved,          // %1 port, %2 file
  stream_refused,      // %1 file
  file_unwritten,      // %1 file
  read_needs_target,
  verify_equal,       // %1 port, %2 file
  verify_one_differs, // %1 port, %2 file
  verify_differ,      // %1 port, %2 count, %3 file
  one_port_listed,
  ports_listed,            // %1 count
  found_zaft,              // %1 port, %2 checksum
  something_else_answered, // %1 port, %2 what came of it
  zafts_found,             // %1 count
  no_port_found,
  no_zaft_on_port,
  no_zaft_on_ports, // %1 count

  // What became of an exchange (report.cpp). Each may take %1 the checksum computed, %2 the
  // device's, %3 why the port or the line failed.
  outcome_confirmed,
  outcome_accepted,
  outcome_port_not_opened,
  outcome_port_busy,
  outcome_port_busy_because,
  outcome_line_failed,
  line_failed_without_facts,
  outcome_no_reply,
  outcome_line_error,
  outcome_checksum_mismatch,
  outcome_pattern_does_not_fit,
  outcome_no_checksum_text,
  outcome_garbled_reply,
  outcome_not_completed,
  outcome_missing_end_mark,
  outcome_missing_begin_mark,
  outcome_missing_start_mark,
  outcome_marks_out_of_order,
  outcome_out_of_range,

  // show's table, differences and the trace (report.cpp).
  checksum_label,
  frame_heading, // %1 bytes
  difference,    // %1 label, %2 file's value, %3 device's value
  empty_value,
  attempt_heading,  // %1 port, %2 exchange, %3 attempt
  bytes_not_traced, // %1 count

  // The fields as the command line shows them.
  label_start_condition_ch1,
  label_start_condition_ch2,
  label_start_condition_duration,
  label_delay_ch1,
  label_delay_ch2,
  label_zero_duration_ch1,
  label_one_duration_ch1,
  label_zero_duration_ch2,
  label_one_duration_ch2,
  label_run_count,
  label_pattern_ch1,
  label_pattern_ch2,

  // The line's facts (line_texts.cpp): a setting's name and its values.
  setting_baud_rate,
  setting_data_size,
  setting_parity,
  setting_stop_size,
  setting_outbound_flow,
  setting_inbound_flow,
  setting_rts,
  setting_purge,
  value_baud_rate,     // %1 value
  value_data_size,     // %1 value
  value_parity,        // %1 value
  value_stop_size,     // %1 value
  value_outbound_flow, // %1 value
  value_inbound_flow,  // %1 value
  value_rts,           // %1 value
  value_purge,         // %1 value
  value_other,         // %1 number
  parity_none,
  parity_odd,
  parity_even,
  parity_mark,
  parity_space,
  stop_one,
  stop_two,
  stop_one_and_a_half,
  flow_none,
  flow_xon_xoff,
  flow_rts_cts,
  flow_dcd,
  flow_dtr,
  flow_dsr,
  rts_on,
  rts_off,
  purge_receive,
  purge_transmit,
  purge_both,

  // The line's failures. Each may take %1 the peer (HOST:PORT, or the host as named), %2 the
  // time it was given in ms, %3 what the server said, %4 the limit, %5 the words of the reason.
  no_network,
  no_such_host,
  lookup_timed_out,
  connection_refused,
  connect_timed_out,
  connect_failed,
  server_busy,
  closed_before_exchange, // %5 what the server said, quoted, or nothing
  binary_refused,
  com_port_refused,
  no_negotiation,
  telnet_on_raw_port,
  not_telnet_server,
  setting_different,   // %1 what it reports, %2 what was asked
  setting_unconfirmed, // %1 setting, %2 its value, %3 ms
  server_closed,
  connection_broken,
  server_takes_nothing,
  subnegotiation_too_long,
  not_telnet,
  no_descriptor_to, // %1 peer
  no_descriptor,

  // A name meant as a network port; each may take %1 the part of it that is wrong.
  not_an_address,
  unknown_scheme,
  ipv6_unclosed,
  ipv6_invalid,
  ipv6_without_port,
  ipv6_without_brackets,
  invalid_host,
  no_host,
  no_port,
  port_out_of_range,
  after_port,

  // A trace's notes.
  early_bytes_dropped, // %1 count
  line_errors_reported,
  overrun,
  parity_error,
  framing_error,
  break_condition,

  // Why a port did not open, where the system's words are not the user's (console_*.cpp).
  no_such_device,
  no_permission,
  no_permission_join_group, // %1 the device's group, which may read and write it
  no_permission_for_group,  // %1 the device's group, which may not
  not_a_serial_port,
  io_error,
  a_folder,
  winsock_refused,
  winsock_timed_out,
  winsock_unreachable,
  winsock_name_not_found,
  winsock_error, // %1 code

  // The pattern files' facts (file_texts.cpp).
  file_missing,
  file_unreadable,
  not_a_regular_file,
  file_too_large,
  settings_file_too_large,
  not_a_pattern_file, // %1 the sections
  utf8_bom,
  // What is wrong with a value; each may take %1 the characters the file stores, %2 those the
  // window reads, %3 the bits the device holds.
  key_missing,
  value_cut,
  pattern_too_long,
  not_an_integer,
  not_0_or_1,
  other_than_0_and_1,
  sends_endless, // %1 value
  sends_empty_pattern,
  sends_nothing_too_long,
  finding, // %1 section, %2 key, %3 "=value" or nothing, %4 problem, %5 what the window sends

  // Usage errors (options.cpp).
  port_needs_name,
  output_needs_name,
  retries_range,     // %1 most
  net_timeout_range, // %1 most
  net_latency_range, // %1 most
  option_not_for,    // %1 option, %2 command
  needs_one_file,    // %1 command
  takes_no_file,     // %1 command
  to_save_use_o,
  json_and_stdout,
  help_one_command,
  talks_to_no_device,  // %1 command
  talks_to_one_device, // %1 command
  option_needs_port,   // %1 option
  option_needs_value,  // %1 option
  unknown_option,      // %1 option

  // The help (options.cpp).
  help_head, // %1 version
  usage_heading,
  options_heading,
  examples_heading,
  help_tail,
  exit_codes,
  usage_any,
  usage_of, // %1 the command's usage, %2 the command
  argument_port,
  argument_file,
  argument_count,
  argument_ms,
  program_usage,
  program_summary,
  program_details,
  program_examples,
  read_usage,
  read_summary,
  read_details,
  read_examples,
  verify_usage,
  verify_summary,
  verify_details,
  verify_examples,
  show_usage,
  show_summary,
  show_details,
  show_examples,
  ports_usage,
  ports_summary,
  ports_details,
  ports_examples,
  find_usage,
  find_summary,
  find_details,
  find_examples,
  help_usage,
  help_summary,
  help_details,
  help_examples,
  port_help,
  output_help,
  json_help,
  trace_help,
  retries_help,
  net_timeout_help,
  net_latency_help,
  no_verify_help,
  help_help,
  version_help,

  count
};

inline constexpr size_t text_count = static_cast<size_t>(Text::count);

// The label of one of the twelve fields (is_field(id)): the labels stand in the window's order.
constexpr Text field_label_text(ControlId id) {
  static_assert(static_cast<int32_t>(Text::label_pattern_ch2) -
                        static_cast<int32_t>(Text::label_start_condition_ch1) ==
                    control::field_count - 1 &&
                control::pattern_ch2 - control::start_condition_ch1 == control::field_count - 1);
  return static_cast<Text>(static_cast<int32_t>(Text::label_start_condition_ch1) + id -
                           control::first_field);
}

extern const Catalogue german_texts;
extern const Catalogue english_texts;

// The language of every later text; German until told otherwise.
void speak(Language language);
// The text of the id in that language with its placeholders filled in; text_of gives it as it
// stands, for a text without placeholders.
std::string say(Text id, std::initializer_list<TextArg> args);
const char *text_of(Text id);
