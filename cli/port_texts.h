// Why a run has no port it may use, in the operator's words: a settings file that cannot be
// read, a stored port that is none, a device whose group keeps the user out, in the user's
// language (cli/texts.h).
#pragma once

#include <string>

#include "files/file_access.h"

// "Einstellungen PATH: Datei l\xE4sst sich nicht lesen; nichts wurde gesendet."
std::string settings_refused_text(const std::string &path, FileAccess access);
// "PATH: [Kommunikation] COM=VALUE: PROBLEM; nichts wurde gesendet."
std::string stored_port_refused_text(const std::string &path, const std::string &value,
                                     const std::string &problem);
// Why a device refuses a user without permission: "keine Berechtigung", with the name of the
// device's group ("" when not known), asked after as the one to join where it may read and write
// the device.
std::string permission_text(const std::string &group, bool may_read_write);
