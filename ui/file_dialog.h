// The modal dialog in which the operator chooses one file to save to or to load from.
#pragma once

#include <string>

#ifndef _WIN32
#include <cstdio>
#endif

enum class FileDialogKind { open, save };

// Shows the dialog with the title and the filter, which is one description and its pattern
// separated by "|". Gives the chosen file's full path, or the empty text when the operator
// cancelled or the dialog failed. The save dialog does not ask before naming an existing file,
// the open dialog accepts names of files that do not exist, the folder must exist, and the
// process's working folder is the same afterwards.
std::string ask_file_name(FileDialogKind kind, const std::string &title, const std::string &filter);

#ifndef _WIN32
// The console dialog asks on out and reads the answer from in, standard error and standard
// input unless set otherwise (tests answer it from a text).
void set_file_dialog_streams(std::FILE *in, std::FILE *out);
#endif
