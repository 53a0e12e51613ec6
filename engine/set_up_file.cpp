/*
 * Takes one snapshot of a pattern file and derives findings, form, upload and frame from it, so
 * that the final test judges the content that would go out.
 */
#include "engine/set_up_file.h"

#include "engine/device_run.h"
#include "files/pattern_snapshot.h"

SetUpFile load_set_up_file(const std::string &path) {
  SetUpFile u{};
  const PatternSnapshot file = read_pattern_snapshot(path);
  u.state = file.state;
  init_memory_form(u.loaded);
  if (file.state != PatternFileState::pattern_file) {
    return u;
  }
  u.findings = check_pattern_file(file);
  load_pattern_snapshot(memory_form(u.loaded), file);
  // The upload is made from a copy, leaving u.loaded as the file filled it.
  MemoryForm cleaned = u.loaded;
  u.upload = upload_from_form(memory_form(cleaned));
  u.fits = upload_fits(u.upload);
  if (u.fits) {
    u.as_sent = form_of_upload(u.upload);
    u.frame = encode_upload_frame(u.upload.record, u.upload.pattern1, u.upload.length1,
                                  u.upload.pattern2, u.upload.length2);
  }
  return u;
}

// Empty findings alone prove nothing: a refused file returns before the check.
bool set_up_file_sendable(const SetUpFile &file) {
  return file.state == PatternFileState::pattern_file && file.findings.empty() && file.fits;
}
