// Whether every caption of the window shows whole: each label, frame and button measured in the
// font that the control itself has, against the control's own client area. Under the project's
// Wine prefixes and on Windows the dialog font fits; a second run in a prefix as Wine makes it,
// whose dialog font is wider (ZAFT_EXPECT_WIDE_DIALOG_FONT set), sees the window fit all the same.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ui/window_fixture.h"

namespace {

using WindowFontTest = WindowTest;

// Labels, frames and buttons; the lists and fields show what the operator enters.
bool has_caption(HWND control) {
  return class_of(control) == "Static" || class_of(control) == "Button";
}

// A label breaks its text into lines at its width and shows as many as its height holds; a frame
// or button draws its caption on one line inside its edges (two pixels of 3-D edge and one apart
// from it on either side).
bool shows_whole(HWND control, HFONT font) {
  RECT client{};
  GetClientRect(control, &client);
  const bool label = class_of(control) == "Static";
  const std::string text = text_of(control);
  HDC dc = GetDC(control);
  const HGDIOBJ before = SelectObject(dc, font);
  RECT need{0, 0, client.right, 0};
  DrawTextA(dc, text.c_str(), -1, &need,
            DT_CALCRECT | (label ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE));
  SelectObject(dc, before);
  ReleaseDC(control, dc);
  const LONG room = label ? client.right : client.right - 2 * 3;
  return need.right <= room && need.bottom <= client.bottom;
}

HFONT font_of(HWND control) {
  return reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
}

void note_font(HFONT font) {
  LOGFONTA face{};
  GetObjectA(font, sizeof face, &face);
  HDC dc = GetDC(nullptr);
  const HGDIOBJ before = SelectObject(dc, font);
  char drawn[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof drawn, drawn);
  SelectObject(dc, before);
  ReleaseDC(nullptr, dc);
  std::printf("note: the controls' font asks for \"%s\" at %d and is drawn with \"%s\"\n",
              face.lfFaceName, static_cast<int>(face.lfHeight), drawn);
}

TEST_F(WindowFontTest, EveryCaptionShowsWholeInItsControlsFont) {
  note_font(font_of(control(control::label_first)));
  int captions = 0;
  for (ControlId id = 0; id < control::count; ++id) {
    HWND c = control(id);
    ASSERT_NE(c, nullptr) << id;
    if (has_caption(c)) {
      ++captions;
      EXPECT_TRUE(shows_whole(c, font_of(c))) << id << " \"" << text_of(c) << "\"";
    }
  }
  EXPECT_EQ(captions, 15);
}

// The window has one font. It is the dialog font wherever that fits, as on Windows; otherwise
// one that fits, and the run in Wine's own prefix must be such a case, or it shows nothing.
TEST_F(WindowFontTest, ControlsShareTheDialogFontWhereItFits) {
  const auto dialog_font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  bool dialog_font_fits = true;
  for (ControlId id = 0; id < control::count; ++id) {
    if (has_caption(control(id))) {
      dialog_font_fits = dialog_font_fits && shows_whole(control(id), dialog_font);
    }
  }
  if (std::getenv("ZAFT_EXPECT_WIDE_DIALOG_FONT") != nullptr) {
    EXPECT_FALSE(dialog_font_fits)
        << "this prefix draws the dialog font narrow enough: a font substitute in it?";
  }
  const HFONT font = font_of(control(0));
  EXPECT_EQ(font == dialog_font, dialog_font_fits);
  for (ControlId id = 0; id < control::count; ++id) {
    EXPECT_EQ(font_of(control(id)), font) << id;
  }
}

} // namespace
