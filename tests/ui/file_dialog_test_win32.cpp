// The real file dialogs, filled in and accepted by a handler as the operator would.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include "core/form.h"
#include "tests/files/temp_folder.h"
#include "tests/support/box_watcher_win32.h"
#include "tests/support/test_window_win32.h"
#include "ui/file_commands.h"

namespace {

struct Visit {
  std::string answer; // the name to type; empty: cancel
  HWND main;
  HWND other;
  int dialogs;
  std::string title;
  std::vector<std::string> filters;
  int filter_selected;
  HWND owner;
  bool main_enabled;
  bool other_enabled;
  bool read_only_box_shown;
};

std::string combo_item(HWND combo, int index) {
  char text[256] = {};
  if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 255) {
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  return text;
}

Visit *answering = nullptr;
HWND answered = nullptr;

// Runs from the dialog's own message loop, once the dialog has filled in its controls (they
// are still empty when it is activated).
void CALLBACK fill_in(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  Visit &v = *answering;
  HWND dialog = answered;
  char title[256] = {};
  GetWindowTextA(dialog, title, sizeof title);
  v.title = title;
  v.owner = GetWindow(dialog, GW_OWNER);
  v.main_enabled = IsWindowEnabled(v.main) != 0;
  v.other_enabled = IsWindowEnabled(v.other) != 0;
  HWND types = GetDlgItem(dialog, cmb1);
  const auto count = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    v.filters.push_back(combo_item(types, i));
  }
  v.filter_selected = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
  HWND read_only = GetDlgItem(dialog, chx1);
  v.read_only_box_shown = read_only != nullptr && IsWindowVisible(read_only);
  if (v.answer.empty()) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  // The name field is a combo box (cmb13) or, in older layouts, an edit (edt1).
  HWND name = GetDlgItem(dialog, cmb13);
  if (name == nullptr) {
    name = GetDlgItem(dialog, edt1);
  }
  SetWindowTextA(name, v.answer.c_str());
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void answer_dialog(void *context, HWND dialog) {
  Visit &v = *static_cast<Visit *>(context);
  if (++v.dialogs > 1) {
    // A further dialog would be a question the program must not ask: count it and answer it,
    // so that the file dialog goes on.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    return;
  }
  answering = &v;
  answered = dialog;
  SetTimer(nullptr, 0, 50, fill_in);
}

std::string current_folder() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

class FileDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    init_memory_form(memory);
    main = make_test_window("main");
    other = make_test_window("other");
    SetForegroundWindow(main);
  }
  void TearDown() override {
    DestroyWindow(main);
    DestroyWindow(other);
  }

  // Runs one command with the dialog answered by the name; gives what the dialog showed.
  Visit run(void (*command)(const ParameterForm &), const std::string &answer) {
    Visit v{answer, main, other, 0, {}, {}, -1, nullptr, true, true, true};
    const std::string folder_before = current_folder();
    watch_dialogs_begin(answer_dialog, &v);
    command(form);
    watch_dialogs_end();
    EXPECT_EQ(v.dialogs, 1) << "one dialog and no question";
    EXPECT_EQ(v.owner, main);
    EXPECT_FALSE(v.main_enabled) << "the window takes no input meanwhile";
    EXPECT_FALSE(v.other_enabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_EQ(v.filters, std::vector<std::string>{"Bitmuster-Datei (*.bmu)"});
    EXPECT_EQ(v.filter_selected, 0);
    EXPECT_FALSE(v.read_only_box_shown);
    EXPECT_EQ(current_folder(), folder_before) << "the working folder stays";
    return v;
  }

  TempFolder folder;
  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
  HWND main = nullptr;
  HWND other = nullptr;
};

TEST_F(FileDialogTest, SaveAndLoadThroughTheRealDialogs) {
  set_field_text(form, control::pattern_ch1, "0110");
  // Another extension gets ".bmu" behind it; the file need not exist to be loaded.
  Visit saved = run(save_pattern_file, folder.file("set.txt"));
  EXPECT_EQ(saved.title, "Bitmuster speichern");
  ASSERT_TRUE(file_exists(folder.file("set.txt.bmu")));
  EXPECT_FALSE(file_exists(folder.file("set.txt")));

  init_memory_form(memory);
  Visit loaded = run(load_pattern_file, folder.file("set.txt"));
  EXPECT_EQ(loaded.title, "Bitmuster laden");
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "0110");

  // An existing file is replaced without a question.
  set_field_text(form, control::pattern_ch1, "1");
  run(save_pattern_file, folder.file("set.txt.bmu"));
  EXPECT_NE(read_bytes(folder.file("set.txt.bmu")).find("Kanal1=1\r\n"), std::string::npos);
}

TEST_F(FileDialogTest, CancellingChangesNothing) {
  set_field_text(form, control::run_count, "5");
  run(load_pattern_file, "");
  EXPECT_EQ(get_field_text(form, control::run_count), "5");
  run(save_pattern_file, "");
  EXPECT_EQ(count_entries(folder.path), 0);
}

} // namespace
