// A pattern file as a run sends it: read once, checked strictly (every one of its twelve values
// must go out as the file says), and made into the upload the device receives.
#pragma once

#include <string>
#include <vector>

#include "core/form.h"
#include "core/record.h"
#include "device/frames.h"
#include "files/pattern_check.h"
#include "files/pattern_file.h"

struct SetUpFile {
  PatternFileState state; // pattern_file unless the file could not be read as one
  std::vector<PatternFinding> findings;
  MemoryForm loaded;  // the file loaded into a new window's form
  bool fits;          // both patterns fit the device
  Upload upload;      // what the device receives (when it fits)
  MemoryForm as_sent; // that, written back into a form as a read-out would
  UploadFrame frame;  // and its bytes
};

// Reads the file at path once: what is checked, shown and sent is this content, whatever
// becomes of the file.
SetUpFile load_set_up_file(const std::string &path);
// Whether the file goes out exactly as it stands: read, no finding, and it fits.
bool set_up_file_sendable(const SetUpFile &file);
