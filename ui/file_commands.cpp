/*
 * Connects the load and save commands to the file dialog and the pattern file code, treating an
 * empty name as cancelled.
 */
#include "ui/file_commands.h"

#include "files/pattern_file.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/texts.h"

using namespace ui_text;

// Separate from the dialog, so a caller that already has a path can save with the same error box.
void save_pattern_file_to(const ParameterForm &form, const std::string &path) {
  if (!write_pattern_file(form, path)) {
    message_box(save_failed_title, save_failed, MessageIcon::error);
  }
}

void save_pattern_file(const ParameterForm &form) {
  const std::string name = ask_file_name(FileDialogKind::save, save_title, pattern_filter);
  if (!name.empty()) {
    save_pattern_file_to(form, ensure_pattern_extension(name));
  }
}

void load_pattern_file(const ParameterForm &form) {
  const std::string name = ask_file_name(FileDialogKind::open, load_title, pattern_filter);
  if (!name.empty()) {
    load_pattern_file_from(form, ensure_pattern_extension(name));
  }
}
