// The main window, its 27 controls and its menu bar as created, and the control operations, all
// read back from the real windows.
#include <climits>
#include <cstdio>
#include <string>

#include "core/form.h"
#include "tests/ui/window_fixture.h"

namespace {

// Bits the system adds beyond those asked for are told, not failed: they differ between Windows
// versions and Wine.
void note_extra_bits(const char *what, int id, DWORD actual, DWORD asked) {
  // Keeps only the bits the system added: with 0x04C80000 present and 0x00C80000 asked, the note
  // shows 0x04000000. Bits that were asked for but are missing do not show here, so the callers
  // check those themselves.
  if ((actual & ~asked) != 0) {
    std::printf("note: %s %d has 0x%08lx beyond the asked 0x%08lx\n", what, id,
                static_cast<unsigned long>(actual & ~asked), static_cast<unsigned long>(asked));
  }
}

// WS_GROUP on every control makes each one start a group of its own.
constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD frame = child | BS_GROUPBOX;
// SS_LEFT is zero, so this equals child. Comparing a row's style with label still picks out the
// labels, because no row uses the bare child style.
constexpr DWORD label = child | SS_LEFT;
constexpr DWORD list =
    child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS | CBS_DROPDOWNLIST;
constexpr DWORD number = child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | ES_RIGHT;
// A multiline field that is not left-aligned ignores ES_AUTOHSCROLL, so a long pattern wraps at
// the field's width instead of scrolling sideways.
constexpr DWORD pattern =
    child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | ES_MULTILINE | ES_CENTER | ES_RIGHT;
constexpr DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;

// One control as the tests expect it. Positions are relative to the client area of the main
// window. For lists and edit fields, text is the value they hold once the window is ready, not the
// text given at creation.
struct Expected {
  const char *window_class;
  DWORD style;
  DWORD ex_style;
  int x, y, width, height;
  const char *text;
};

// Indexed by ControlId, so a new control needs its row at the place of its id. Too many rows do
// not compile, but too few do, and leave zeroed rows with null text at the end. Umlauts are
// written as their Windows-1252 bytes, 0xF6 and 0xE4.
const Expected expected[control::count] = {
    {"Button", frame, 0, 10, 10, 480, 170, " Vorgaben "},
    {"Static", label, 0, 30, 42, 120, 15, "Startbedingung Kanal 1:"},
    {"Static", label, 0, 30, 67, 120, 15, "Startbedingung Kanal 2:"},
    {"Static", label, 0, 30, 92, 120, 15, "Startbedingung Dauer:"},
    {"Static", label, 0, 30, 117, 120, 15, "Verz\xF6gerung Kanal 1:"},
    {"Static", label, 0, 30, 142, 120, 15, "Verz\xF6gerung Kanal 2:"},
    {"Static", label, 0, 270, 42, 100, 15, "Dauer '0' Kanal 1:"},
    {"Static", label, 0, 270, 67, 100, 15, "Dauer '1' Kanal 1:"},
    {"Static", label, 0, 270, 92, 100, 15, "Dauer '0' Kanal 2:"},
    {"Static", label, 0, 270, 117, 100, 15, "Dauer '1' Kanal 2:"},
    {"Static", label, 0, 270, 142, 120, 15, "Durchl\xE4ufe (0=endlos):"},
    {"Button", frame, 0, 10, 190, 480, 110, " Bitmuster Kanal 1 "},
    {"Button", frame, 0, 10, 310, 480, 110, " Bitmuster Kanal 2 "},
    {"ComboBox", list, WS_EX_CLIENTEDGE, 170, 40, 40, 100, "0"},
    {"ComboBox", list, WS_EX_CLIENTEDGE, 170, 65, 40, 100, "0"},
    {"Edit", number, WS_EX_CLIENTEDGE, 170, 90, 70, 20, "1000"},
    {"Edit", number, WS_EX_CLIENTEDGE, 170, 115, 70, 20, "0"},
    {"Edit", number, WS_EX_CLIENTEDGE, 170, 140, 70, 20, "0"},
    {"Edit", number, WS_EX_CLIENTEDGE, 390, 40, 70, 20, "250"},
    {"Edit", number, WS_EX_CLIENTEDGE, 390, 65, 70, 20, "250"},
    {"Edit", number, WS_EX_CLIENTEDGE, 390, 90, 70, 20, "250"},
    {"Edit", number, WS_EX_CLIENTEDGE, 390, 115, 70, 20, "250"},
    {"Edit", number, WS_EX_CLIENTEDGE, 390, 140, 70, 20, "0"},
    {"Edit", pattern, WS_EX_CLIENTEDGE, 30, 220, 440, 60, "10101001101101100101010"},
    {"Edit", pattern, WS_EX_CLIENTEDGE, 30, 340, 440, 60, "10101001101101100101010"},
    {"Button", button, 0, 10, 430, 90, 30, "Programmieren"},
    {"Button", button, 0, 400, 430, 90, 30, "Auslesen"},
};

RECT in_client(HWND window, RECT screen) {
  // A RECT is laid out as two POINTs, hence the count of 2. The null source window stands for the
  // screen: with the client area starting at (260, 60), a left edge of 290 becomes 30.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&screen), 2);
  return screen;
}

BOOL CALLBACK collect(HWND w, LPARAM param) {
  // param carries the address of the caller's vector, which must outlive the enumeration.
  // Returning FALSE would end the enumeration at this window.
  reinterpret_cast<std::vector<HWND> *>(param)->push_back(w);
  return TRUE;
}

using MainWindowTest = WindowTest;

// What CreateWindowEx was asked for, seen through a CBT hook before the system adjusts anything.
struct Created {
  // Both texts are copied, because the pointers in the creation structure need not stay valid
  // after the hook returns.
  std::string window_class;
  std::string text;
  DWORD style, ex_style;
  int x, y, width, height;
  HWND parent;
  // For a child window the menu parameter carries the control id. For the main window it is a menu
  // handle or null, so the id is compared for controls only.
  INT_PTR id;
};
// At namespace scope because Windows passes a hook procedure no pointer of the caller's own.
// Entries stay until a test clears them.
std::vector<Created> created;
HHOOK creation_hook = nullptr;

// Notes each window while it is being created: wparam is its handle, and lparam leads to the
// parameters given to CreateWindowEx. It changes none of them.
LRESULT CALLBACK record_creation(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTA &cs = *reinterpret_cast<CBT_CREATEWNDA *>(lparam)->lpcs;
    // The class name is asked from the window itself, since the class field of the structure may
    // hold an atom instead of a string.
    created.push_back(Created{class_of(reinterpret_cast<HWND>(wparam)),
                              cs.lpszName != nullptr ? cs.lpszName : "",
                              static_cast<DWORD>(cs.style), cs.dwExStyle, cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, reinterpret_cast<INT_PTR>(cs.hMenu)});
  }
  // The result must be passed on: for HCBT_CREATEWND a nonzero value stops the window from being
  // created.
  return CallNextHookEx(creation_hook, code, wparam, lparam);
}

TEST_F(MainWindowTest, CreationParametersAreThoseOfTheTables) {
  // The fixture's window was made before the hook existed, so it is replaced by one created under
  // the hook. TearDown then destroys the new one.
  destroy_main_window(state);
  created.clear();
  // Bound to this thread only, which is why no module handle is needed for a procedure in the test
  // program itself.
  creation_hook = SetWindowsHookExA(WH_CBT, record_creation, nullptr, GetCurrentThreadId());
  ASSERT_NE(creation_hook, nullptr);
  const bool made = create_main_window(state, event_procedures);
  // Unhooked before the assertion on made, which leaves the test when it fails and would otherwise
  // leave the hook in place for the tests after it.
  UnhookWindowsHookEx(creation_hook);
  ASSERT_TRUE(made);
  // The main window first, then its 27 controls in ControlId order.
  std::vector<Created> mine;
  for (const Created &c : created) {
    // The hook also sees helper windows, such as the drop-down lists of the combo boxes. Only the
    // parentless window with the program's title and the direct children of the main window are
    // kept.
    if (c.parent == state.window || (c.parent == nullptr && c.text == " ZAFT-1")) {
      mine.push_back(c);
    }
  }
  ASSERT_EQ(mine.size(), static_cast<size_t>(control::count + 1));
  EXPECT_EQ(mine[0].parent, nullptr);
  // Windows gives an overlapped window WS_CLIPSIBLINGS, and one with a caption
  // WS_EX_WINDOWEDGE, before anyone sees its style.
  EXPECT_EQ(mine[0].ex_style & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0u);
  // WS_CAPTION consists of two bits, so the masked value is compared with the whole mask; a test
  // for nonzero would pass with just one of them.
  EXPECT_EQ(mine[0].style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(mine[0].style & ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS), 0u);
  EXPECT_EQ(mine[0].x, 254);
  EXPECT_EQ(mine[0].y, 14);
  for (ControlId id = 0; id < control::count; ++id) {
    SCOPED_TRACE(id);
    const Expected &e = expected[id];
    // Entry 0 is the main window, so control 0 is found at 1 and control 26 at 27.
    const Created &c = mine[static_cast<size_t>(id) + 1];
    EXPECT_EQ(c.parent, state.window);
    EXPECT_EQ(c.id, id);
    EXPECT_EQ(c.window_class, e.window_class);
    // Compared exactly, unlike in the test of the finished controls, because the hook sees the
    // style before the control changes it.
    EXPECT_EQ(c.style, e.style) << std::hex << c.style;
    EXPECT_EQ(c.ex_style, e.ex_style);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.width, e.width);
    EXPECT_EQ(c.height, e.height);
    // Lists and edit fields are created empty; their values come afterwards.
    const bool input = id >= control::start_condition_ch1 && id <= control::pattern_ch2;
    // The test by range relies on the ids from the first list to the last pattern field belonging
    // to inputs only; a label given an id among them would be expected to be empty.
    EXPECT_EQ(c.text, input ? "" : e.text);
  }
  // Creating the window again raises the events of the number fields once more, so they are used
  // up here as in SetUp.
  drain_events(state);
}

TEST_F(MainWindowTest, IsAHiddenFixedCaptionWindowOfTheAskedClassAndSize) {
  HWND w = state.window;
  EXPECT_EQ(text_of(w), " ZAFT-1");
  const auto style = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
  // Checked one bit at a time so that a failure prints the bit at fault. WS_VISIBLE is among them
  // because the window stays hidden until show_main_window.
  for (const DWORD never : {static_cast<DWORD>(WS_THICKFRAME), static_cast<DWORD>(WS_MINIMIZEBOX),
                            static_cast<DWORD>(WS_MAXIMIZEBOX), static_cast<DWORD>(WS_VISIBLE),
                            static_cast<DWORD>(WS_CHILD), static_cast<DWORD>(WS_POPUP),
                            static_cast<DWORD>(WS_DISABLED)}) {
    EXPECT_EQ(style & never, 0u) << std::hex << never;
  }
  note_extra_bits("window style", 0, style, WS_CAPTION | WS_SYSMENU);
  const auto ex_style = static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE));
  // The system gives every window with a caption the raised edge; nothing else is asked.
  EXPECT_EQ(ex_style & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0u) << std::hex << ex_style;
  note_extra_bits("window extended style", 0, ex_style, 0);
  EXPECT_EQ(GetParent(w), nullptr);
  // Asked separately, because GetParent gives an owner only for a WS_POPUP window and would hide
  // one here.
  EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);

  EXPECT_EQ(GetClassLongA(w, GCL_STYLE), static_cast<DWORD>(CS_DBLCLKS));
  // With a null instance LoadCursor gives the shared system cursor, so the handles can be compared
  // directly.
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(w, GCLP_HCURSOR)),
            LoadCursor(nullptr, IDC_ARROW));
  // A class may name a system colour in place of a brush; one is added so that colour 0 is not
  // mistaken for no brush.
  EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  EXPECT_EQ(GetClassLongPtrA(w, GCLP_HICON), 0u);

  RECT asked{0, 0, 500, 490};
  // The last argument leaves the menu out of the calculation, so the outer size is the one for a
  // 500 by 490 client area without a menu bar.
  AdjustWindowRect(&asked, WS_CAPTION | WS_SYSMENU, FALSE);
  RECT outer{};
  GetWindowRect(w, &outer);
  EXPECT_EQ(outer.left, 254);
  EXPECT_EQ(outer.top, 14);
  EXPECT_EQ(outer.right - outer.left, asked.right - asked.left);
  EXPECT_EQ(outer.bottom - outer.top, asked.bottom - asked.top);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 500);
  // The menu bar takes its line out of the 490 pixels; the buttons (to y = 460) still show.
  EXPECT_LT(client.bottom, 490);
  EXPECT_GE(client.bottom, 460);
  std::printf("note: client area 500 x %ld, SM_CYMENU %d\n", static_cast<long>(client.bottom),
              GetSystemMetrics(SM_CYMENU));
}

TEST_F(MainWindowTest, ControlsAreCreatedInOrderAsTheTablesSay) {
  std::vector<HWND> children;
  EnumChildWindows(state.window, collect, reinterpret_cast<LPARAM>(&children));
  // EnumChildWindows also goes into children of children, so the exact count shows as well that no
  // control has a child window of its own.
  ASSERT_EQ(children.size(), static_cast<size_t>(control::count));
  for (ControlId id = 0; id < control::count; ++id) {
    SCOPED_TRACE(id);
    const Expected &e = expected[id];
    HWND c = control(id);
    ASSERT_NE(c, nullptr);
    // Enumeration follows the Z order, which is also the order in which dialog keyboard handling
    // moves with Tab.
    EXPECT_EQ(children[static_cast<size_t>(id)], c) << "enumerated in creation order";
    EXPECT_EQ(GetDlgCtrlID(c), id);
    EXPECT_EQ(GetParent(c), state.window);
    EXPECT_EQ(class_of(c), e.window_class);
    DWORD asked = e.style;
    DWORD actual = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    if (std::string(e.window_class) == "ComboBox") {
      // A combo box hands its border and scroll bar to its drop-down list and drops them from
      // its own style; the creation test above sees them asked for.
      asked &= ~static_cast<DWORD>(WS_BORDER | WS_VSCROLL);
    }
    // Asks only that no requested bit is missing; bits beyond them are noted on the next line and
    // do not fail the test.
    EXPECT_EQ(actual & asked, asked) << std::hex << actual << " " << asked;
    note_extra_bits(e.window_class, id, actual, asked);
    EXPECT_EQ(actual & WS_DISABLED, 0u);
    if (e.style == frame || e.style == label) {
      EXPECT_EQ(actual & WS_TABSTOP, 0u);
    }
    // Without these styles the field cannot scroll, so a pattern has to fit the lines that the
    // field shows.
    if (e.style == pattern) {
      EXPECT_EQ(actual & (ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL), 0u);
    }
    const auto ex_style = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
    if (std::string(e.window_class) == "ComboBox") {
      // Wine's combo box takes the client edge off its window and draws its own frame.
      if (ex_style != e.ex_style) {
        std::printf("note: ComboBox %d has extended style 0x%08lx\n", id,
                    static_cast<unsigned long>(ex_style));
      }
    } else {
      EXPECT_EQ(ex_style, e.ex_style) << std::hex << ex_style;
    }

    RECT screen{};
    GetWindowRect(c, &screen);
    const RECT r = in_client(state.window, screen);
    EXPECT_EQ(r.left, e.x);
    EXPECT_EQ(r.top, e.y);
    EXPECT_EQ(r.right - r.left, e.width);
    // A combo box is as high as its font makes it; the creation test sees the 100 asked for.
    if (std::string(e.window_class) != "ComboBox") {
      EXPECT_EQ(r.bottom - r.top, e.height);
    }
    // For a combo box this is the text of the selected item, so "0" also shows that the first item
    // is selected.
    EXPECT_EQ(text_of(c), e.text);
  }
}

TEST_F(MainWindowTest, LabelsShowTheirUmlautsFromWindows1252) {
  wchar_t text[64] = {};
  // Read as UTF-16, because the ANSI call would give back the same bytes whatever they stand for.
  // Byte 0xF6 has to arrive as U+00F6. Ids 4 and 10 are the two labels with umlauts.
  GetWindowTextW(control(4), text, 64);
  EXPECT_EQ(std::wstring(text), L"Verz\u00F6gerung Kanal 1:");
  GetWindowTextW(control(10), text, 64);
  EXPECT_EQ(std::wstring(text), L"Durchl\u00E4ufe (0=endlos):");
}

TEST_F(MainWindowTest, FieldsHaveTheirLimitsAndListsTheirTwoItems) {
  for (ControlId id = control::start_condition_duration; id <= control::pattern_ch2; ++id) {
    // Five characters for the number fields, so at most 99999 can be typed, and 255 for the two
    // pattern fields.
    const LRESULT limit = id >= control::pattern_ch1 ? 255 : 5;
    EXPECT_EQ(SendMessageA(control(id), EM_GETLIMITTEXT, 0, 0), limit) << id;
  }
  for (ControlId id : {control::start_condition_ch1, control::start_condition_ch2}) {
    EXPECT_EQ(SendMessageA(control(id), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(get_list_item_text(state, id, 0), "0");
    EXPECT_EQ(get_list_item_text(state, id, 1), "1");
    EXPECT_EQ(get_list_selection(state, id), 0);
  }
}

TEST_F(MainWindowTest, TypingIsHeldToDigitsAndTheLimits) {
  HWND number_field = control(control::delay_ch1);
  // Selects the initial "0" so that the first digit typed replaces it.
  SendMessageA(number_field, EM_SETSEL, 0, -1);
  // ES_NUMBER drops the letter, the minus sign and the space, which leaves 1234567; the limit of
  // five then stops the input after 12345.
  for (const char c : std::string("12a-3 4567")) {
    SendMessageA(number_field, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  EXPECT_EQ(get_control_text(state, control::delay_ch1), "12345");

  // A pattern field holds no 256th typed character. (Under Wine its lines fill up before 255
  // characters with the substitute font, so the limit is only asked of the field there.)
  const std::string full(255, '1');
  set_control_text(state, control::pattern_ch2, full);
  HWND pattern_field = control(control::pattern_ch2);
  // Puts the caret at the end with nothing selected. A selection would be replaced by the typed
  // character, which would then fit within the limit.
  SendMessageA(pattern_field, EM_SETSEL, 255, 255);
  SendMessageA(pattern_field, WM_CHAR, '0', 1);
  EXPECT_EQ(get_control_text(state, control::pattern_ch2), full);
}

TEST_F(MainWindowTest, MenuBarHoldsTheItemsWithTheirCommands) {
  HMENU bar = GetMenu(state.window);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  struct Item {
    const char *text;
    UINT id; // 0: separator
  };
  const std::vector<std::vector<Item>> menus = {
      {{"Laden", 1}, {"Speichern", 2}, {"", 0}, {"Programm beenden", 3}},
      {{"COM1", 4}, {"COM2", 5}, {"COM3", 6}, {"COM4", 7}},
  };
  const char *const titles[] = {"Bitmuster", "Schnittstelle"};
  for (int m = 0; m < 2; ++m) {
    char title[64] = {};
    GetMenuStringA(bar, static_cast<UINT>(m), title, sizeof title, MF_BYPOSITION);
    EXPECT_STREQ(title, titles[m]);
    HMENU popup = GetSubMenu(bar, m);
    ASSERT_NE(popup, nullptr);
    const auto &items = menus[static_cast<size_t>(m)];
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      char text[64] = {};
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
      info.dwTypeData = text;
      // cch must hold the buffer's size before each call, since the call overwrites it with the
      // length of the text.
      info.cch = sizeof text;
      ASSERT_TRUE(GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info));
      SCOPED_TRACE(items[i].text);
      if (items[i].id == 0) {
        EXPECT_EQ(info.fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
        continue;
      }
      // MFT_STRING is zero, so equality rules out every other type flag, such as an owner-drawn
      // item. MFS_ENABLED below is zero too and likewise rules out a check mark, grey and
      // highlight.
      EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
      EXPECT_EQ(info.wID, items[i].id);
      EXPECT_STREQ(text, items[i].text);
      EXPECT_EQ(info.fState, static_cast<UINT>(MFS_ENABLED)) << "neither checked nor greyed";
    }
  }
}

UINT menu_state(HWND window, MenuCommand command) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  // Looked up by command, not position, so passing the bar is enough: the search goes into its
  // submenus.
  GetMenuItemInfoA(GetMenu(window), static_cast<UINT>(command), FALSE, &info);
  return info.fState;
}

TEST_F(MainWindowTest, MenuCheckChangesOnlyTheCheckMark) {
  // Greyed first, so that writing the whole state instead of only the check mark would lose the
  // grey and show. The state goes from 3 to 11, stays at 11 on the repeated call, and returns to
  // 3.
  EnableMenuItem(GetMenu(state.window), menu_command::com2, MF_BYCOMMAND | MF_GRAYED);
  const UINT greyed = menu_state(state.window, menu_command::com2);
  ASSERT_NE(greyed, 0u);
  set_menu_check(state, menu_command::com2, true);
  EXPECT_EQ(menu_state(state.window, menu_command::com2), greyed | MFS_CHECKED);
  set_menu_check(state, menu_command::com2, true);
  EXPECT_EQ(menu_state(state.window, menu_command::com2), greyed | MFS_CHECKED);
  set_menu_check(state, menu_command::com2, false);
  EXPECT_EQ(menu_state(state.window, menu_command::com2), greyed);
  EXPECT_EQ(menu_state(state.window, menu_command::com1), 0u);
}

TEST_F(MainWindowTest, ListOperationsSelectOnlyExistingItems) {
  const ControlId l = control::start_condition_ch2;
  set_list_selection(state, l, 1);
  EXPECT_EQ(get_list_selection(state, l), 1);
  EXPECT_EQ(get_control_text(state, l), "1");
  for (const int32_t none : {2, -1, -7, INT32_MAX}) {
    // Selects a real item first; otherwise a call that did nothing would still find the empty
    // selection left by the previous round.
    set_list_selection(state, l, 1);
    set_list_selection(state, l, none);
    EXPECT_EQ(get_list_selection(state, l), -1) << none;
    EXPECT_EQ(get_control_text(state, l), "") << none;
  }
  EXPECT_EQ(get_list_item_text(state, l, -1), "");
  EXPECT_EQ(get_list_item_text(state, l, 2), "");
  EXPECT_EQ(get_list_selection(state, control::start_condition_ch1), 0);
}

TEST_F(MainWindowTest, FormFieldsWorkOnTheControls) {
  const ParameterForm form = window_form(state);
  set_field_int(form, control::start_condition_ch1, 1);
  EXPECT_EQ(get_field_int(form, control::start_condition_ch1), 1);
  // There is no item 2, so the selection is cleared: the text reads as empty and the number as 0,
  // although the list itself reports -1.
  set_field_int(form, control::start_condition_ch1, 2);
  EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "");
  EXPECT_EQ(get_field_int(form, control::start_condition_ch1), 0);
  // Text the program writes is taken whole, past the limit and with any bytes.
  set_field_int(form, control::run_count, INT32_MIN);
  EXPECT_EQ(get_control_text(state, control::run_count), "-2147483648");
  const std::string odd = "10 x\xE4\xF6\xFF-1";
  set_field_text(form, control::pattern_ch1, odd);
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), odd);
  set_field_text(form, control::pattern_ch1, "");
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "");
}

} // namespace
