#include "ui/file_dialog.h"

#include <windows.h>

#include <commdlg.h>

#include "core/system_library.h"
#include "ui/modal_win32.h"

namespace {

// comdlg32.dll and what it brings along (shell32 and more) are loaded when the operator first
// opens a file dialog: start-up does not use them.
using FileDialogCall = BOOL(WINAPI *)(LPOPENFILENAMEA);

FileDialogCall file_dialog(FileDialogKind kind) {
  return reinterpret_cast<FileDialogCall>(system_function(
      "comdlg32.dll", kind == FileDialogKind::save ? "GetSaveFileNameA" : "GetOpenFileNameA"));
}

} // namespace

std::string ask_file_name(FileDialogKind kind, const std::string &title,
                          const std::string &filter) {
  // The platform wants the entries separated by zeros and the list ended by a second zero; the
  // string's own terminator is that second one.
  std::string entries = filter;
  for (char &c : entries) {
    if (c == '|') {
      c = '\0';
    }
  }
  entries.push_back('\0');

  char name[260] = {};
  const ModalScope scope = begin_modal();
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = scope.owner;
  dialog.lpstrFilter = entries.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name;
  dialog.nMaxFile = sizeof name;
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  const FileDialogCall call = file_dialog(kind);
  const BOOL chosen = call != nullptr && call(&dialog);
  end_modal(scope);
  return chosen ? std::string(name) : std::string();
}
