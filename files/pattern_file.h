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

// The two commands once the file's path is known.
//
// Writes the set-up to path. An existing file is replaced only once the whole new content is
// written and closed; false when that failed, path then being as it was before.
bool write_pattern_file(const ParameterForm &form, const std::string &path);
// write_pattern_file, telling the operator in the "FEHLER" box when it failed.
void save_pattern_file_to(const ParameterForm &form, const std::string &path);
// Puts the set-up stored in path into the form. A file that does not exist or cannot be read
// leaves the form as it was; a key that the file lacks empties its field.
void load_pattern_file_from(const ParameterForm &form, const std::string &path);
