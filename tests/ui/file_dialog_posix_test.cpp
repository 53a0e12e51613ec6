// The console dialog that stands in for the file dialogs natively, driven through the two
// commands as the operator would answer it.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "core/form.h"
#include "tests/files/temp_folder.h"
#include "ui/file_commands.h"
#include "ui/file_dialog.h"

namespace {

// Runs the save and load commands against a console dialog whose input and output are replaced by
// memory streams. A test hands answer() the text an operator would type; the command reads it,
// prints its prompts into a buffer and works on a form held in memory. The results are then
// checked in the printed text, in the form and in a temporary folder.
class ConsoleDialogTest : public ::testing::Test {
protected:
  void SetUp() override { init_memory_form(memory); }
  void TearDown() override { set_file_dialog_streams(nullptr, nullptr); }

  // Runs the command with the given answer typed in; gives what the dialog printed.
  std::string answer(void (*command)(const ParameterForm &), const std::string &typed) {
    std::FILE *in = fmemopen(const_cast<char *>(typed.data()), typed.size(), "r");
    // An empty answer stands for the end of input: /dev/null reports it at the first read.
    if (typed.empty()) {
      std::fclose(in);
      in = std::fopen("/dev/null", "r");
    }
    char *printed = nullptr;
    size_t printed_size = 0;
    std::FILE *out = open_memstream(&printed, &printed_size);
    set_file_dialog_streams(in, out);
    command(form);
    // The dialog lets go of both streams before they are closed, so it is not left holding dead
    // ones.
    set_file_dialog_streams(nullptr, nullptr);
    std::fclose(in);
    // Closing the stream brings the buffer pointer and its size up to date, so the string is built
    // after it. The buffer is allocated by the library and freed here.
    std::fclose(out);
    std::string result(printed, printed_size);
    std::free(printed);
    return result;
  }

  TempFolder folder;
  MemoryForm memory{};
  // Built from memory, which therefore has to be declared first.
  ParameterForm form = memory_form(memory);
};

TEST_F(ConsoleDialogTest, SavesAndLoadsUnderTheChosenName) {
  set_field_text(form, control::pattern_ch2, "0110");
  // The carriage return does not become part of the name, and ".bmu" is added behind the existing
  // extension.
  const std::string printed = answer(save_pattern_file, folder.file("set.txt") + "\r\n");
  EXPECT_EQ(printed, "Bitmuster speichern [Bitmuster-Datei (*.bmu)]: ");
  ASSERT_TRUE(file_exists(folder.file("set.txt.bmu")));

  // Resets the form, so that the "0110" found below must come from the file.
  init_memory_form(memory);
  EXPECT_EQ(answer(load_pattern_file, folder.file("set.txt") + "\n"),
            "Bitmuster laden [Bitmuster-Datei (*.bmu)]: ");
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "0110");
}

TEST_F(ConsoleDialogTest, ANameInAMissingFolderIsAskedForAgain) {
  const std::string printed =
      answer(save_pattern_file, folder.file("absent/a") + "\n" + folder.file("b") + "\n");
  EXPECT_NE(printed.find("existiert nicht"), std::string::npos);
  EXPECT_FALSE(file_exists(folder.file("absent/a.bmu")));
  EXPECT_TRUE(file_exists(folder.file("b.bmu")));
}

TEST_F(ConsoleDialogTest, ARelativeNameIsTakenInTheWorkingFolder) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  answer(save_pattern_file, "rel\n");
  // Goes back to the absolute path saved above, as the working folder belongs to the whole process
  // and would carry over into later tests.
  EXPECT_EQ(chdir(before), 0);
  EXPECT_TRUE(file_exists(folder.file("rel.bmu")));
}

TEST_F(ConsoleDialogTest, AnEmptyAnswerOrTheEndOfInputCancels) {
  set_field_text(form, control::run_count, "5");
  for (const std::string typed : {"\n", ""}) {
    answer(load_pattern_file, typed);
    answer(save_pattern_file, typed);
  }
  EXPECT_EQ(get_field_text(form, control::run_count), "5");
  EXPECT_EQ(count_entries(folder.path), 0);
}

} // namespace
