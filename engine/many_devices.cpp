// Each device of a run on a thread of its own, with its own line, form and buffers.
#include "engine/device_run.h"
#include "engine/side_by_side.h"

namespace {

// Holds borrowed pointers only; set_up and expected_frame are null where a run has no use for
// them, so each run function may follow only those its starter filled in.
struct Job {
  const RunSettings *settings;
  std::vector<DeviceRun> *devices;
  const MemoryForm *set_up;
  const UploadFrame *expected_frame;
  void (*run)(const Job &job, DeviceRun &device);
};

// The threads all get the address of this call's own job, which outlives them because
// run_side_by_side returns only after the last has ended.
void run_all(Job job) {
  run_side_by_side(
      job.devices->size(),
      [](void *context, size_t i) {
        const Job &j = *static_cast<const Job *>(context);
        // Each index reaches one element, so the vector must not be resized during the run.
        j.run(j, (*j.devices)[i]);
      },
      &job);
}

} // namespace

void program_side_by_side(const RunSettings &settings, const MemoryForm &set_up,
                          std::vector<DeviceRun> &devices) {
  run_all(Job{&settings, &devices, &set_up, nullptr, [](const Job &j, DeviceRun &d) {
                // A copy for each device, so that no two threads work through the same form.
                MemoryForm own = *j.set_up;
                program_checked(*j.settings, memory_form(own), d);
              }});
}

void read_side_by_side(const RunSettings &settings, std::vector<DeviceRun> &devices) {
  run_all(Job{&settings, &devices, nullptr, nullptr,
              [](const Job &j, DeviceRun &d) { read_agreed(*j.settings, d); }});
}

void verify_side_by_side(const RunSettings &settings, const UploadFrame &expected_frame,
                         const MemoryForm &expected, std::vector<DeviceRun> &devices) {
  // Here set_up carries the form to compare with.
  run_all(Job{&settings, &devices, &expected, &expected_frame, [](const Job &j, DeviceRun &d) {
                verify_against(*j.settings, *j.expected_frame, *j.set_up, d);
              }});
}

void find_side_by_side(const RunSettings &settings, std::vector<DeviceRun> &devices) {
  run_all(Job{&settings, &devices, nullptr, nullptr,
              [](const Job &j, DeviceRun &d) { find_on(*j.settings, d); }});
}
