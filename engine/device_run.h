// What both front ends promise about a device, over the exchanges of device/: what counts as an
// answer (two read-outs that agree, or a read-back that equals what was sent), what is repeated
// and when, and several devices side by side. Each run gives facts only: an outcome, every
// attempt, the differences by field, the device's set-up; the front ends word them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/record.h"
#include "device/transfer.h"

// Which exchange an attempt was.
enum class Exchange : uint8_t { program, read_back, read, find };
// Its name in machine-readable output: "program", "read-back", "read", "find".
const char *exchange_name(Exchange exchange);

struct Attempt {
  Exchange exchange;
  TransferOutcome outcome;
};

// What a device's run came to: the status of its last exchange, or what the set-ups compared
// said.
enum class RunOutcome : uint8_t {
  // The transfer statuses, as the last exchange ended.
  port_not_opened,
  port_busy,
  line_failed, // also program's when the port did not open again after such a failure
  no_reply,
  line_error,
  checksum_mismatch,
  pattern_does_not_fit,
  no_checksum_text,
  garbled_reply,
  not_completed,
  confirmed, // programmed, and (unless not asked for) read back equal to what was sent
  missing_end_mark,
  missing_begin_mark,
  missing_start_mark,
  marks_out_of_order,
  out_of_range,
  accepted, // read: two read-outs agreed; find: a ZAFT-1 answered
  // What the set-ups compared said.
  equal,            // verify: the device holds the expected set-up
  different,        // verify, or a read-back after the last upload: it holds another
  replies_disagree, // no two read-outs agreed within the repetitions
};
RunOutcome outcome_of(TransferStatus status);
// The outcome's name as written above, for machine-readable output.
const char *run_outcome_name(RunOutcome outcome);

// A field whose value on the device is not the one sent or expected, both as the window shows
// them.
struct Difference {
  ControlId field;
  std::string expected;
  std::string found;
};

// One device's run: its port, set by the caller; the rest by the run.
struct DeviceRun {
  std::string port;
  RunOutcome outcome;
  std::vector<Attempt> attempts;
  // program: the last upload's outcome (its checksums are the run's); other runs: none.
  TransferOutcome upload;
  bool uploaded;             // an upload was attempted
  int32_t readouts_compared; // replies_disagree: how many accepted read-outs were compared
  bool has_set_up;           // the device's set-up counted (two agreed, or it equals the upload)
  MemoryForm set_up;         // as the window would show it
  UploadFrame set_up_frame;  // as its bytes travelled, framed as an upload
  std::vector<Difference> differences;
  // program: an upload's line failed after bytes of its frame had gone out, wholly or in part:
  // the device may hold the set-up, whatever the run did after.
  bool frame_out_on_failed_line;
  // How often the device's line was opened: more than once when it failed and was opened anew.
  int32_t connections;
};

// Where a run reports each attempt as it ends, with the attempt's trace when the run is traced,
// so that a front end can show it at once. Called on the device's own thread.
struct AttemptWatch {
  void *context;
  void (*ended)(void *context, const DeviceRun &device, const LineTrace *trace);
};

// How often a run may repeat, unless told otherwise.
inline constexpr int32_t default_retries = 2;

struct RunSettings {
  const LineOpener *opener; // how ports open; null: as local serial ports
  // Each exchange that brought no answer may be repeated, and each read-out beyond the second
  // spends one as well; a read-back that shows another set-up repeats the upload, also for one.
  int32_t retries;
  // The run's first exchange: how it waits for its reply, and whether it is repeated. The window
  // keeps its fixed pause and shows a first reply as it came; every later exchange waits for
  // answers and may be repeated.
  ReplyWait first_wait;
  bool first_repeated;
  bool read_back; // program: read the device back after a confirmed upload
  bool tracing;
  LineClock::time_point trace_start; // every trace counts its times from here
  AttemptWatch watch;                // ended null: nobody watches
  // The work buffers every exchange uses, as the window allocates them once; null: each exchange
  // its own (as devices side by side must have).
  WorkBuffers *buffers;
};
// The command line's: answer-driven from the first exchange, every exchange repeatable.
RunSettings answering_run(int32_t retries, const LineOpener *opener);

// Programs the form's set-up (its pattern fields cleaned of the digits 2 to 9 at each upload, as
// the window does) and reads it back. outcome: the upload's failure, the read-back's failure,
// replies_disagree, different (after the last upload), or confirmed.
void program_checked(const RunSettings &settings, const ParameterForm &form, DeviceRun &device);
// Reads the device until two read-outs agree: accepted with the set-up, replies_disagree, or the
// last read-out's failure.
void read_agreed(const RunSettings &settings, DeviceRun &device);
// Reads the device as read_agreed does and compares its set-up with the expected one, by their
// bytes: equal or different with the differences, or the read's failure.
void verify_against(const RunSettings &settings, const UploadFrame &expected_frame,
                    const MemoryForm &expected, DeviceRun &device);
// One read-out: whether a ZAFT-1 answers at all. A reply that cannot be taken apart or whose
// checksum differs (the tail of an old reply, a line error) is asked again within the
// repetitions; no reply and a failed line are not, so that a port without a device costs one
// read-out. accepted with the set-up as it came, or what came last instead.
void find_on(const RunSettings &settings, DeviceRun &device);

// The same for several devices, each on a thread of its own, so that a run takes about as long
// as one; each device's port is set by the caller.
void program_side_by_side(const RunSettings &settings, const MemoryForm &set_up,
                          std::vector<DeviceRun> &devices);
void read_side_by_side(const RunSettings &settings, std::vector<DeviceRun> &devices);
void verify_side_by_side(const RunSettings &settings, const UploadFrame &expected_frame,
                         const MemoryForm &expected, std::vector<DeviceRun> &devices);
void find_side_by_side(const RunSettings &settings, std::vector<DeviceRun> &devices);

// A set-up written into a form as a read-out writes it: the record's values, then each pattern,
// an empty one as the empty text.
void set_up_to_form(const Upload &set_up, const ParameterForm &form);
// The upload's set-up as the device takes it, written into a new form so.
MemoryForm form_of_upload(const Upload &upload);
// Every field of the found set-up against the expected one, by their bytes: two values may read
// alike as texts (a pattern length of 0 and a negative one) and still differ.
std::vector<Difference> differences_between(const UploadFrame &expected_frame,
                                            const MemoryForm &expected,
                                            const UploadFrame &found_frame,
                                            const MemoryForm &found);
