/*
 * Maps the icon to a MessageBoxA style and shows the box between begin_modal and end_modal, which
 * must stay paired.
 */
#include "ui/message_box.h"

#include "ui/modal_win32.h"

void message_box(const std::string &title, const std::string &text, MessageIcon icon) {
  UINT style = MB_OK;
  if (icon == MessageIcon::information) {
    style |= MB_ICONINFORMATION;
  } else if (icon == MessageIcon::error) {
    style |= MB_ICONERROR;
  }
  const ModalScope scope = begin_modal();
  MessageBoxA(scope.owner, text.c_str(), title.c_str(), style);
  end_modal(scope);
}
