// The command line's catalogues: every text in both languages, and the texts that scripts and
// people read spoken in the language chosen.
#include <gtest/gtest.h>

#include <string>

#include "cli/file_texts.h"
#include "cli/line_texts.h"
#include "cli/port_texts.h"
#include "cli/texts.h"
#include "core/fields.h"
#include "tests/support/catalogues.h"

namespace {

// Back to the program's own language after each test, as the other tests expect it.
class Texts : public ::testing::Test {
protected:
  void TearDown() override { speak(Language::german); }
};

TEST_F(Texts, EveryIdHasBothTextsWithTheSamePlaceholders) {
  expect_catalogues_agree(german_texts, english_texts, text_count);
}

// The German labels are the window's own; English has labels of its own.
TEST_F(Texts, TheFieldsLabelsAreTheWindowsInGerman) {
  for (const SetUpField &f : set_up_fields) {
    const Text id = field_label_text(f.id);
    speak(Language::german);
    EXPECT_STREQ(text_of(id), f.label);
    speak(Language::english);
    EXPECT_STRNE(text_of(id), f.label);
  }
}

// The arguments land where each language puts them.
TEST_F(Texts, EnglishPutsEachFactWhereItsSentenceNeedsIt) {
  speak(Language::english);
  LineFailure busy{};
  busy.kind = LineFailureKind::server_busy;
  busy.server_text = "Port already in use";
  EXPECT_EQ(line_failure_text(busy), "the server reports \"Port already in use\"");
  LineFailure silent{};
  silent.kind = LineFailureKind::no_negotiation;
  silent.timeout_ms = 500;
  EXPECT_EQ(line_failure_text(silent), "the server does not answer the Telnet negotiation within "
                                       "500 ms; is it a socket:// port?");
  LineFailure parity{};
  parity.kind = LineFailureKind::setting_different;
  parity.setting = LineSetting::parity;
  parity.asked = 1;
  parity.got = 3;
  EXPECT_EQ(line_failure_text(parity), "the server reports parity even instead of none");

  PatternFinding too_long{FindingProblem::pattern_too_long,
                          "Bitmuster",
                          "Kanal1",
                          "111",
                          300,
                          254,
                          255,
                          WindowSends::value,
                          "111"};
  EXPECT_EQ(finding_text(too_long),
            "[Bitmuster] Kanal1=111: has 300 characters, the device holds at most 255 bits; the "
            "window reads only the first 254 (the window sends 111)");
  EXPECT_EQ(net_address_problem_text(NetAddressProblem::unknown_scheme, "telnet"),
            "unknown scheme \"telnet\" (known: rfc2217, socket)");

  EXPECT_EQ(permission_text("uucp", false), "permission denied (the device's group uucp may not "
                                            "open it)");
  EXPECT_EQ(stored_port_refused_text("/etc/zaft1/zaft1.ini", "socket://lab", "no port"),
            "/etc/zaft1/zaft1.ini: [Kommunikation] COM=socket://lab: no port; nothing was sent.");
  EXPECT_EQ(settings_refused_text("/etc/zaft1/zaft1.ini", FileAccess::too_large),
            "Settings /etc/zaft1/zaft1.ini: too large for a settings file; nothing was sent.");
}

} // namespace
