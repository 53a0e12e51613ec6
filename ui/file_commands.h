// The menu "Bitmuster": "Laden" and "Speichern" with their dialogs, and the box that tells the
// operator when a pattern file could not be saved.
#pragma once

#include <string>

#include "core/form.h"

// "Speichern": asks for a file name and writes the form's set-up there.
void save_pattern_file(const ParameterForm &form);
// "Laden": asks for a file name and puts the set-up stored there into the form.
void load_pattern_file(const ParameterForm &form);
// Writes the set-up to path, telling the operator in the "FEHLER" box when that failed.
void save_pattern_file_to(const ParameterForm &form, const std::string &path);
