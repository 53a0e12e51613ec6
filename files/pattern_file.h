// Pattern files (*.bmu): one complete set-up as a small INI-form text file.
#pragma once

#include <string>

#include "core/form.h"

// "Speichern": asks for a file name and writes the form's set-up there.
void save_pattern_file(const ParameterForm &form);
// "Laden": asks for a file name and puts the set-up stored there into the form.
void load_pattern_file(const ParameterForm &form);

// The name with ".bmu" appended unless it already ends in ".bmu" in any letter case.
std::string ensure_pattern_extension(const std::string &name);
