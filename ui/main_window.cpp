#include "ui/main_window.h"

#include "core/fields.h"
#include "core/text.h"
#include "files/settings.h"
#include "ui/texts.h"

namespace {

constexpr const char *window_class_name = "ZaftMainWindow";

// The enumerators serve as indexes into kinds, so both must keep the same order and length.
enum class Kind { frame, label, list, number, pattern, button };

struct KindParameters {
  const char *window_class;
  DWORD style;
  DWORD ex_style;
};

constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_GROUP;

// Indexed by Kind.
constexpr KindParameters kinds[] = {
    {"Button", child | BS_GROUPBOX, 0},
    {"Static", child | SS_LEFT, 0},
    {"ComboBox", child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
     WS_EX_CLIENTEDGE},
    {"Edit", child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | ES_RIGHT, WS_EX_CLIENTEDGE},
    {"Edit", child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | ES_MULTILINE | ES_CENTER | ES_RIGHT,
     WS_EX_CLIENTEDGE},
    {"Button", child | WS_TABSTOP | BS_PUSHBUTTON, 0},
};

// Positions and sizes are pixels in the client area. For a drop-down list the height includes the
// opened list, hence 100 where a number field has 20.
struct ControlLayout {
  Kind kind;
  int x, y, width, height;
  const char *text; // its own; a label has none (nullptr), nor has a pattern's frame ("")
};

// Indexed by ControlId, which is also the order of creation.
constexpr ControlLayout controls[control::count] = {
    {Kind::frame, 10, 10, 480, 170, ui_text::frame_presets},
    {Kind::label, 30, 42, 120, 15, nullptr},
    {Kind::label, 30, 67, 120, 15, nullptr},
    {Kind::label, 30, 92, 120, 15, nullptr},
    {Kind::label, 30, 117, 120, 15, nullptr},
    {Kind::label, 30, 142, 120, 15, nullptr},
    {Kind::label, 270, 42, 100, 15, nullptr},
    {Kind::label, 270, 67, 100, 15, nullptr},
    {Kind::label, 270, 92, 100, 15, nullptr},
    {Kind::label, 270, 117, 100, 15, nullptr},
    {Kind::label, 270, 142, 120, 15, nullptr},
    {Kind::frame, 10, 190, 480, 110, ""},
    {Kind::frame, 10, 310, 480, 110, ""},
    {Kind::list, 170, 40, 40, 100, ""},
    {Kind::list, 170, 65, 40, 100, ""},
    {Kind::number, 170, 90, 70, 20, ""},
    {Kind::number, 170, 115, 70, 20, ""},
    {Kind::number, 170, 140, 70, 20, ""},
    {Kind::number, 390, 40, 70, 20, ""},
    {Kind::number, 390, 65, 70, 20, ""},
    {Kind::number, 390, 90, 70, 20, ""},
    {Kind::number, 390, 115, 70, 20, ""},
    {Kind::number, 390, 140, 70, 20, ""},
    {Kind::pattern, 30, 220, 440, 60, ""},
    {Kind::pattern, 30, 340, 440, 60, ""},
    {Kind::button, 10, 430, 90, 30, ui_text::program_button},
    {Kind::button, 400, 430, 90, 30, ui_text::readout_button},
};

// The labels and the patterns' frames, 1 to 12, stand for the fields 13 to 24 in their order.
constexpr ControlId labelled_field(ControlId id) {
  // Label 3, for example, gives 3 - 1 + 13 = field 15.
  return id - control::label_first + control::first_field;
}
// These checks pin the end of the labels and the end of the frames: 10 must reach field 22 and 12
// field 24. Renumbering one side alone stops the build instead of putting labels beside the wrong
// fields.
static_assert(labelled_field(control::label_last) == control::run_count);
static_assert(labelled_field(control::frame_pattern_ch2) == control::pattern_ch2);

// Counted in characters: with ES_NUMBER the operator can type at most 99999. EM_LIMITTEXT
// restricts typing only, not text that the program sets.
constexpr int32_t number_limit = 5;

// Returns null both for an id outside the table and for a control whose creation failed, so
// callers need only one test.
HWND control_handle(const WindowState &state, ControlId id) {
  if (id < 0 || id >= control::count) {
    return nullptr;
  }
  return state.controls[static_cast<size_t>(id)];
}

// A label shows its field's label with a colon, a pattern's frame with a blank on either side.
std::string control_text(ControlId id) {
  // The index is not checked here; id must lie between 0 and control::count - 1, as it does in the
  // creation loop.
  const ControlLayout &c = controls[id];
  // The kind is tested first because a label's text is nullptr and must not be dereferenced. Frame
  // 11 has an empty text and so takes the label of field 23, while frame 0 keeps its own.
  const bool labelled = c.kind == Kind::label || (c.kind == Kind::frame && *c.text == '\0');
  if (!labelled) {
    return c.text;
  }
  const std::string label = set_up_field(labelled_field(id)).label;
  return c.kind == Kind::label ? label + ":" : " " + label + " ";
}

bool register_window_class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSA wc{};
  // The class outlives the window, so a window created again after destroy_main_window finds it
  // here; registering the same name twice would fail.
  if (GetClassInfoA(instance, window_class_name, &wc)) {
    return true;
  }
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = nullptr;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Win32 takes a system colour as a class brush only in the form of its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = window_class_name;
  return RegisterClassA(&wc) != 0;
}

// The edit field's messages go to procedure first, which calls on the field's own.
void put_in_front(WindowState &state, ControlId id, WNDPROC procedure) {
  HWND edit = state.controls[static_cast<size_t>(id)];
  // The old procedure is stored before the new one is installed: from the next statement on,
  // messages reach the new one, which needs the stored pointer to pass them on.
  state.edit_procedures[static_cast<size_t>(id)] =
      reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

// A label breaks its text into lines at its width and shows as many as its height holds; a frame
// or button draws its caption on one line inside its edges.
bool shows_whole(HDC dc, ControlId id) {
  constexpr int32_t caption_inset = 3; // a 3-D edge of two pixels and one apart from it
  const ControlLayout &c = controls[id];
  const std::string text = control_text(id);
  RECT need{0, 0, c.width, 0};
  switch (c.kind) {
  case Kind::label:
    DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    return need.right <= c.width && need.bottom <= c.height;
  case Kind::frame:
  case Kind::button:
    DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
    return need.right <= c.width - 2 * caption_inset && need.bottom <= c.height;
  case Kind::list:
  case Kind::number:
  case Kind::pattern:
    break;
  }
  return true;
}

bool captions_fit(HDC dc, HFONT font) {
  const HGDIOBJ before = SelectObject(dc, font);
  bool fit = true;
  for (ControlId id = 0; id < control::count && fit; ++id) {
    fit = shows_whole(dc, id);
  }
  SelectObject(dc, before);
  return fit;
}

// The font described, where every caption fits in it; null otherwise.
HFONT font_if_fit(HDC dc, const LOGFONTA &description) {
  HFONT font = CreateFontIndirectA(&description);
  if (font != nullptr && !captions_fit(dc, font)) {
    DeleteObject(font);
    font = nullptr;
  }
  return font;
}

// The places of the captions are made for the dialog font as Windows draws it (DEFAULT_GUI_FONT,
// "MS Shell Dlg", is Microsoft Sans Serif there). Wine draws it with Tahoma or, where it finds
// none, with the system's sans-serif face (DejaVu Sans), both wider, and a label too long for its
// place wraps and loses its second line. Where the dialog font does not fit, the window takes a
// condensed face that Linux systems have, at the same height, or else the dialog face a pixel or
// more smaller; null (the dialog font) where that fits or nothing does.
HFONT narrower_font(HDC dc) {
  const auto dialog_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA dialog{};
  if (captions_fit(dc, dialog_font) || GetObjectA(dialog_font, sizeof dialog, &dialog) == 0) {
    return nullptr;
  }
  for (const char *face : {"DejaVu Sans Condensed", "Liberation Sans Narrow"}) {
    LOGFONTA f = dialog;
    lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
    if (HFONT font = font_if_fit(dc, f)) {
      return font;
    }
  }
  // A negative height is the characters' own, a positive one the cell's.
  constexpr int32_t smallest = 8;
  const int32_t sign = dialog.lfHeight < 0 ? -1 : 1;
  for (int32_t h = sign * static_cast<int32_t>(dialog.lfHeight) - 1; h >= smallest; --h) {
    LOGFONTA f = dialog;
    f.lfHeight = sign * h;
    if (HFONT font = font_if_fit(dc, f)) {
      return font;
    }
  }
  return nullptr;
}

void create_controls(WindowState &state, HINSTANCE instance, WNDPROC edit_procedure) {
  HDC dc = GetDC(state.window);
  state.font = narrower_font(dc);
  ReleaseDC(state.window, dc);
  const auto font = reinterpret_cast<WPARAM>(
      state.font != nullptr ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  for (ControlId id = 0; id < control::count; ++id) {
    const ControlLayout &c = controls[id];
    const KindParameters &k = kinds[static_cast<int>(c.kind)];
    HWND h = CreateWindowExA(k.ex_style, k.window_class, control_text(id).c_str(), k.style, c.x,
                             c.y, c.width, c.height, state.window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    state.controls[static_cast<size_t>(id)] = h;
    if (h == nullptr) {
      continue;
    }
    SendMessageA(h, WM_SETFONT, font, TRUE);
    if (is_edit_field(id)) {
      put_in_front(state, id, edit_procedure);
    }
  }
}

void set_limits_and_items(const WindowState &state) {
  for (ControlId id = 0; id < control::count; ++id) {
    HWND h = control_handle(state, id);
    switch (controls[id].kind) {
    case Kind::number:
      SendMessageA(h, EM_LIMITTEXT, number_limit, 0);
      break;
    case Kind::pattern:
      SendMessageA(h, EM_LIMITTEXT, max_pattern_length, 0);
      break;
    case Kind::list:
      // The items are inserted in this order, so an item's index equals the number it shows; index
      // -1 appends at the end.
      for (const char *item : {"0", "1"}) {
        SendMessageA(h, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
      }
      break;
    case Kind::frame:
    case Kind::label:
    case Kind::button:
      break;
    }
  }
}

// Runs after set_limits_and_items, because set_list_selection turns an index into -1 while the
// list has no such item.
void set_initial_values(WindowState &state) {
  const ParameterForm form = window_form(state);
  for (ControlId id = control::start_condition_ch1; id <= control::pattern_ch2; ++id) {
    if (is_list_field(id)) {
      set_field_int(form, id, text_to_int(initial_field_text(id)));
    } else {
      set_field_text(form, id, initial_field_text(id));
    }
  }
}

HMENU create_menu_bar() {
  HMENU bar = CreateMenu();
  if (bar == nullptr) {
    return nullptr;
  }
  HMENU patterns = CreatePopupMenu();
  AppendMenuA(patterns, MF_STRING, menu_command::load, ui_text::menu_load);
  AppendMenuA(patterns, MF_STRING, menu_command::save, ui_text::menu_save);
  AppendMenuA(patterns, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(patterns, MF_STRING, menu_command::quit, ui_text::menu_quit);
  // Once appended, a submenu belongs to the bar and is destroyed along with it.
  AppendMenuA(bar, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(patterns),
              ui_text::menu_patterns);
  HMENU ports = CreatePopupMenu();
  for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
    // The commands com1 to com4 must stay consecutive and in the order of port_names: com3 is 6,
    // and 6 - 4 picks entry 2.
    AppendMenuA(ports, MF_STRING, static_cast<UINT_PTR>(c),
                port_names[static_cast<size_t>(c - menu_command::com1)]);
  }
  AppendMenuA(bar, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(ports), ui_text::menu_port);
  return bar;
}

// Modifiers must match exactly, so Tab alone hits only the first entry and Shift+Tab only the
// second.
HACCEL create_focus_keys() {
  ACCEL keys[] = {
      {FVIRTKEY | FNOINVERT, VK_TAB, command_focus_next},
      {FVIRTKEY | FSHIFT | FNOINVERT, VK_TAB, command_focus_previous},
  };
  return CreateAcceleratorTableA(keys, 2);
}

// The form passes its context back untyped; it is the WindowState that window_form put there.
const WindowState &state_of(void *context) { return *static_cast<const WindowState *>(context); }
std::string form_get_text(void *context, ControlId id) {
  return get_control_text(state_of(context), id);
}
void form_set_text(void *context, ControlId id, const std::string &text) {
  set_control_text(state_of(context), id, text);
}
void form_select_item(void *context, ControlId id, int32_t index) {
  set_list_selection(state_of(context), id, index);
}

} // namespace

bool create_main_window(WindowState &state, const WindowProcedures &procedures) {
  // A second call while the window exists changes nothing and reports success.
  if (state.window != nullptr) {
    return true;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!register_window_class(instance, procedures.window)) {
    return false;
  }
  RECT outer{0, 0, client_width, client_height};
  // The adjusted rectangle can start at negative coordinates, so the outer size is taken from the
  // differences of its edges.
  AdjustWindowRect(&outer, window_style, FALSE);
  state.window = CreateWindowExA(0, window_class_name, ui_text::window_title, window_style,
                                 window_left, window_top, outer.right - outer.left,
                                 outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (state.window == nullptr) {
    return false;
  }
  // Until here the window had only its creation messages, which the procedure leaves to the
  // system; the controls' notifications from now on find the state.
  SetWindowLongPtrA(state.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  create_controls(state, instance, procedures.edit_field);
  set_limits_and_items(state);
  set_initial_values(state);
  state.menu_bar = create_menu_bar();
  // A missing menu bar does not make creation fail; set_menu_check then does nothing.
  if (state.menu_bar != nullptr) {
    SetMenu(state.window, state.menu_bar);
  }
  state.keys = create_focus_keys();
  return true;
}

void destroy_main_window(WindowState &state) {
  if (state.keys != nullptr) {
    DestroyAcceleratorTable(state.keys);
  }
  if (state.window != nullptr) {
    // The menu bar attached to the window goes with it.
    DestroyWindow(state.window);
  } else if (state.menu_bar != nullptr) {
    DestroyMenu(state.menu_bar);
  }
  // Only once the controls that use it are gone.
  if (state.font != nullptr) {
    DeleteObject(state.font);
  }
  state.window = nullptr;
  state.controls = {};
  state.menu_bar = nullptr;
  state.keys = nullptr;
  state.font = nullptr;
  state.edit_procedures = {};
  state.pending.clear();
}

void show_main_window(const WindowState &state) { ShowWindow(state.window, SW_SHOWNORMAL); }

WindowState *window_state(HWND window) {
  return reinterpret_cast<WindowState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool is_edit_field(ControlId id) {
  if (id < 0 || id >= control::count) {
    return false;
  }
  return controls[id].kind == Kind::number || controls[id].kind == Kind::pattern;
}

std::string get_control_text(const WindowState &state, ControlId id) {
  HWND h = control_handle(state, id);
  if (h == nullptr) {
    return std::string();
  }
  // The reported length can exceed the real one, so the text is cut to what was actually copied.
  // For "10110" the buffer holds 6 characters with the terminator and shrinks to 5.
  const int n = GetWindowTextLengthA(h);
  if (n <= 0) {
    return std::string();
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(h, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

void set_control_text(const WindowState &state, ControlId id, const std::string &text) {
  HWND h = control_handle(state, id);
  if (h != nullptr) {
    SetWindowTextA(h, text.c_str());
  }
}

int32_t get_list_selection(const WindowState &state, ControlId id) {
  HWND h = control_handle(state, id);
  if (h == nullptr) {
    return -1;
  }
  // CB_ERR is -1, so a list without a selection and a missing control give the same answer.
  return static_cast<int32_t>(SendMessageA(h, CB_GETCURSEL, 0, 0));
}

std::string get_list_item_text(const WindowState &state, ControlId id, int32_t index) {
  HWND h = control_handle(state, id);
  if (h == nullptr) {
    return std::string();
  }
  // CB_GETLBTEXT takes no buffer size, so the length must be asked first and room for the
  // terminator added.
  const LRESULT n = SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR || n <= 0) {
    return std::string();
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR || got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

void set_list_selection(const WindowState &state, ControlId id, int32_t index) {
  HWND h = control_handle(state, id);
  if (h == nullptr) {
    return;
  }
  // Windows clears the selection for any index that names no item; Wine keeps it unless the
  // index is -1, so such an index is passed as -1.
  const LRESULT count = SendMessageA(h, CB_GETCOUNT, 0, 0);
  // With the two items "0" and "1", index 2 becomes -1.
  if (index < 0 || index >= count) {
    index = -1;
  }
  // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so a selection made here does not look like
  // one made by the operator.
  SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void set_menu_check(const WindowState &state, MenuCommand command, bool checked) {
  if (state.menu_bar == nullptr) {
    return;
  }
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  // FALSE makes the search go by command identifier, which also finds items inside the submenus.
  // The state is read first so that only the check bit changes when it is written back.
  if (!GetMenuItemInfoA(state.menu_bar, static_cast<UINT>(command), FALSE, &info)) {
    return;
  }
  if (checked) {
    info.fState |= MFS_CHECKED;
  } else {
    info.fState &= ~static_cast<UINT>(MFS_CHECKED);
  }
  SetMenuItemInfoA(state.menu_bar, static_cast<UINT>(command), FALSE, &info);
}

// The form keeps a pointer to state, not a copy, so state must outlive it.
ParameterForm window_form(WindowState &state) {
  return ParameterForm{&state, form_get_text, form_set_text, form_select_item};
}
