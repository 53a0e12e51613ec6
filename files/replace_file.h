// Replacing a file's whole content without ever leaving it half written: the new bytes go to a
// temporary file in the same folder, which takes the target's place only when every byte is
// written and it is closed. Until then, and after any failure, the target stays as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t replacement_buffer_size = 4096;

struct Replacement {
  std::string target;
  std::string temporary;
  intptr_t handle;
  bool failed;
  int32_t used;
  std::array<uint8_t, replacement_buffer_size> buffer;
};

// Creates the temporary file beside target, or beside the file a symbolic link target names, so
// that the file is replaced and the link stays. False when no file can be created there; then
// nothing was left behind.
bool begin_replacement(Replacement &file, const std::string &target);
// Buffers the text, writing the buffer out whenever it is full. A failed write is remembered.
void write_replacement(Replacement &file, const std::string &text);
// Writes the rest of the buffer, closes the temporary file and puts it in the target's place.
// False when any step, earlier writes included, failed; the temporary file is then removed and
// the target is untouched.
bool finish_replacement(Replacement &file);

// Closes and removes the temporary file; the target stays as it was.
void abandon_replacement(Replacement &file);

// What each platform provides underneath.
namespace replace_platform {
// The characters that end a path's folder part.
extern const char *const folder_separators;
// The file that a write to path would write: through symbolic links (natively) to the file they
// name, which need not exist yet. False when the links do not end (a loop).
bool final_target(const std::string &path, std::string &target);
// A number that differs between processes, to seed temporary names.
uint32_t name_seed();
// Creates the file only if no file of that name exists; -1 on failure, with taken set when the
// failure was an existing name.
intptr_t create_new(const std::string &path, bool &taken);
bool write_all(intptr_t handle, const uint8_t *bytes, int32_t count);
bool close(intptr_t handle);
bool move_over(const std::string &from, const std::string &to);
void remove(const std::string &path);
} // namespace replace_platform
