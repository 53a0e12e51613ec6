#include "ui/event_loop.h"

#include <commctrl.h>
#include <objbase.h>

#include "ui/file_commands.h"
#include "ui/settings.h"
#include "ui/transfer_boxes.h"

bool quit_requested = false;
WorkBuffers *work_buffers = nullptr;

namespace {

bool com_initialised = false;

bool is_edit_field(ControlId id) {
  return id >= control::start_condition_duration && id <= control::pattern_ch2;
}

void dispatch_menu_command(MenuCommand command) {
  switch (command) {
  case menu_command::load:
    load_pattern_file(window_form());
    break;
  case menu_command::save:
    save_pattern_file(window_form());
    break;
  case menu_command::quit:
    quit_requested = true;
    break;
  case menu_command::com1:
  case menu_command::com2:
  case menu_command::com3:
  case menu_command::com4:
    select_port(command);
    break;
  default:
    break;
  }
}

void dispatch_control_event(ControlId id, int32_t type) {
  if (type == event_focus && is_edit_field(id)) {
    SendMessageA(main_window.controls[static_cast<size_t>(id)], EM_SETSEL, 0, -1);
    return;
  }
  if (type == EN_CHANGE && (id == control::pattern_ch1 || id == control::pattern_ch2)) {
    filter_pattern_field(id);
  } else if (id == control::program_button && work_buffers != nullptr) {
    const TransferOutcome outcome = program_device(window_form(), selected_port, *work_buffers);
    discard_input();
    show_upload_outcome(outcome);
  } else if (id == control::readout_button && work_buffers != nullptr) {
    const TransferOutcome outcome = read_out_device(window_form(), selected_port, *work_buffers);
    discard_input();
    show_readout_outcome(outcome);
  }
}

} // namespace

void dispatch_event(const WindowEvent &event) {
  switch (event.kind) {
  case EventKind::menu_command:
    dispatch_menu_command(event.id);
    break;
  case EventKind::close_request:
    quit_requested = true;
    break;
  case EventKind::control:
    dispatch_control_event(event.id, event.type);
    break;
  }
}

void run_event_loop() {
  do {
    dispatch_event(wait_event());
  } while (!quit_requested);
}

bool start_up() {
  quit_requested = false;
  com_initialised = SUCCEEDED(CoInitialize(nullptr));
  InitCommonControls();
  work_buffers = new WorkBuffers{};
  if (!create_main_window()) {
    return false;
  }
  sync_settings(SettingsDirection::load);
  // Shown without giving any control the focus.
  show_main_window();
  return true;
}

void shut_down() {
  sync_settings(SettingsDirection::store);
  // Serial links and files are closed by the calls that opened them; only the window, the
  // buffers and COM remain.
  destroy_main_window();
  delete work_buffers;
  work_buffers = nullptr;
  if (com_initialised) {
    CoUninitialize();
    com_initialised = false;
  }
}

int run_program() {
  if (start_up()) {
    run_event_loop();
  }
  shut_down();
  return 0;
}
