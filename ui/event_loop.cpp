/*
 * Carries the program from start-up to shut-down on one WindowState that all functions here share.
 * The loop takes one event from wait_event and runs its handler to the end before taking the next,
 * so a device run or file dialog holds up later events. Quitting only sets quit_requested, which
 * the loop reads once the handler has returned. shut_down follows even when start_up failed.
 */
#include "ui/event_loop.h"

#include <commctrl.h>
#include <objbase.h>

#include "core/fields.h"
#include "device/transfer.h"
#include "ui/file_commands.h"
#include "ui/settings.h"
#include "ui/transfer_boxes.h"
#include "ui/window_exchanges.h"

namespace {

void dispatch_menu_command(WindowState &state, MenuCommand command) {
  switch (command) {
  case menu_command::load:
    load_pattern_file(window_form(state));
    break;
  case menu_command::save:
    save_pattern_file(window_form(state));
    break;
  case menu_command::quit:
    state.quit_requested = true;
    break;
  case menu_command::com1:
  case menu_command::com2:
  case menu_command::com3:
  case menu_command::com4:
    select_port(state, command);
    break;
  default:
    break;
  }
}

void dispatch_control_event(WindowState &state, ControlId id, int32_t type) {
  if (type == event_focus && is_edit_field(id)) {
    // Selects the whole text on focus, so that typing replaces the old value.
    SendMessageA(state.controls[static_cast<size_t>(id)], EM_SETSEL, 0, -1);
    return;
  }
  if (type == EN_CHANGE && is_pattern_field(id)) {
    filter_pattern_field(state, id);
  } else if (id == control::program_button && state.work_buffers != nullptr) {
    const DeviceRun run =
        program_from_form(window_form(state), state.selected_port, *state.work_buffers);
    discard_input();
    show_program_run(run);
  } else if (id == control::readout_button && state.work_buffers != nullptr) {
    const DeviceRun run =
        read_into_form(window_form(state), state.selected_port, *state.work_buffers);
    discard_input();
    show_read_run(run);
  }
}

} // namespace

void dispatch_event(WindowState &state, const WindowEvent &event) {
  switch (event.kind) {
  case EventKind::menu_command:
    dispatch_menu_command(state, event.id);
    break;
  case EventKind::close_request:
    state.quit_requested = true;
    break;
  case EventKind::control:
    dispatch_control_event(state, event.id, event.type);
    break;
  }
}

void run_event_loop(WindowState &state) {
  do {
    dispatch_event(state, wait_event(state));
  } while (!state.quit_requested);
}

bool start_up(WindowState &state) {
  state.quit_requested = false;
  // S_FALSE, for COM already initialised on this thread, counts as success too and also needs its
  // CoUninitialize.
  state.com_initialised = SUCCEEDED(CoInitialize(nullptr));
  InitCommonControls();
  state.work_buffers = new WorkBuffers{};
  if (!create_main_window(state, event_procedures)) {
    return false;
  }
  sync_settings(state, SettingsDirection::load);
  // Shown without giving any control the focus.
  show_main_window(state);
  return true;
}

void shut_down(WindowState &state) {
  sync_settings(state, SettingsDirection::store);
  // Serial links and files are closed by the calls that opened them; only the window, the
  // buffers and COM remain.
  destroy_main_window(state);
  // Freed after the window, whose button handlers use the buffers. Deleting null does nothing, and
  // the pointer is reset because those handlers test it.
  delete state.work_buffers;
  state.work_buffers = nullptr;
  if (state.com_initialised) {
    CoUninitialize();
    state.com_initialised = false;
  }
}

int run_program(WindowState &state) {
  if (start_up(state)) {
    run_event_loop(state);
  }
  shut_down(state);
  return 0;
}
