// What the operator is told about a save: nothing when it worked, the "FEHLER" box when no file
// could be written.
#include <gtest/gtest.h>

#include <string>

#include "core/form.h"
#include "tests/files/temp_folder.h"
#include "tests/ui/boxes.h"
#include "ui/file_commands.h"

namespace {

TEST(SaveCommand, TellsOnlyOfAFailedSave) {
  TempFolder folder;
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  write_bytes(folder.file("plain"), "keep");
  EXPECT_TRUE(boxes_shown_by([&] { save_pattern_file_to(form, folder.file("a.bmu")); }).empty());
  for (const std::string &path : {folder.file("absent/p.bmu"), folder.file("plain") + "/p.bmu"}) {
    SCOPED_TRACE(path);
    const std::vector<ShownBox> shown = boxes_shown_by([&] { save_pattern_file_to(form, path); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "FEHLER");
    EXPECT_EQ(shown[0].text, "Bitmuster konnte nicht gespeichert werden !     ");
    EXPECT_EQ(shown[0].icon, MessageIcon::error);
  }
  EXPECT_EQ(read_bytes(folder.file("plain")), "keep");
}

} // namespace
