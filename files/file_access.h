// Whether a path holds a file that may be read, found before anything reads it: a device, a pipe
// or a huge file is refused at once instead of blocking or filling the memory.
#pragma once

#include <cstdint>
#include <string>

enum class FileAccess { missing, unreadable, not_a_regular_file, too_large, readable };

// readable for a regular file of at most max_size bytes whose content can be read. Opens nothing
// but such a file, and that without waiting. With content, a readable file's whole content is
// read into it from that one opening (else it is left empty), and a file that grew beyond
// max_size since it was looked at is too_large.
FileAccess file_access(const std::string &path, int32_t max_size, std::string *content = nullptr);
