// Test support under Windows and Wine: watches the real dialogs that the calling thread opens
// (message boxes, file dialogs) through a CBT hook, records what they show and closes them, so
// that tests run the program's own message_box and dialog code unreplaced.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/message_box.h"

struct SeenBox {
  std::string title;
  std::string text;
  MessageIcon icon;
  // False when the box showed an icon other than information or error; so it is for every icon
  // of another process under Wine, whose system icon handles differ between processes.
  bool icon_known;
  HWND owner;
  std::vector<HWND> enabled_windows; // the thread's enabled top-level windows, box excluded
};

// Handles one dialog when it is activated. The default handler records a message box and
// presses its OK button. Another handler may fill in and accept a file dialog; it should end by
// posting the dialog's command.
using DialogHandler = void (*)(void *context, HWND dialog);

// Starts watching on the calling thread; every dialog goes to the handler, or is recorded and
// closed when none is given.
void watch_dialogs_begin(DialogHandler handler = nullptr, void *context = nullptr);
// Stops watching and gives the message boxes recorded since watch_dialogs_begin.
std::vector<SeenBox> watch_dialogs_end();

// Reads a message box: title, text, icon, owner.
SeenBox read_message_box(HWND box);
