// The ways the simulator misbehaves on request: a fault list (--fault, or the control file read
// at the start of every exchange) taken apart into one record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One exchange's faults; the default behaves. zaft1-sim --help says what each word does.
struct Faults {
  bool silent = false;
  bool wrong_checksum = false;
  bool completion_later = false;
  int32_t completion_ms = 1600;
  bool completion_never = false;
  bool late_checksum = false;
  int32_t cut_tail = 0;
  int32_t cut_head = 0;
  bool mark_in_record = false;
  bool long_reply = false;
  bool noise = false;
  bool raw_reply = false;
  std::vector<uint8_t> reply;
  bool no_pace = false;
  int32_t delay_ms = 0;
  bool drop_pending = false;
  int32_t late_once_ms = -1; // -1: no late-once
  bool silent_once = false;
  bool forget = false;
  bool deaf = false;
  int32_t hangup_after_ms = -1; // -1: no hang-up
  // The line's own noise, in both directions: the chance of each byte to be lost, or to arrive
  // with one bit flipped, drawn from a generator started with SEED.
  double drop = 0.0;
  double flip = 0.0;
  uint32_t seed = 1;
};

// Words separated by spaces or commas. False, with the offending word named in ERROR, when one
// is unknown or lacks its value.
bool parse_faults(std::string list, Faults &faults, std::string &error);

// Where each exchange's list comes from: the control file while it holds one, else --fault.
struct FaultSource {
  std::string control_file; // empty: none
  std::string list;
};

// The list in force now.
std::string fault_text(const FaultSource &source);
// The faults of an exchange that begins now. A list that does not parse is reported on standard
// error, and the exchange behaves.
Faults exchange_faults(const FaultSource &source);
// The list in force, for a look between exchanges: one that does not parse behaves, unreported
// (the next exchange reports it).
Faults listed_faults(const FaultSource &source);
