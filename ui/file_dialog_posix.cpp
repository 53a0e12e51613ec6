// Without the platform's dialogs: the operator types the name at a prompt. An empty answer or
// the end of the input cancels.
#include "ui/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::FILE *dialog_in = nullptr;
std::FILE *dialog_out = nullptr;

// False at the end of the input before any character.
bool read_line(std::FILE *in, std::string &line) {
  line.clear();
  int c = std::fgetc(in);
  if (c == EOF) {
    return false;
  }
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(in);
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

bool folder_exists(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string full_path(const std::string &name) {
  if (!name.empty() && name[0] == '/') {
    return name;
  }
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) {
    return std::string();
  }
  return std::string(folder) + "/" + name;
}

} // namespace

void set_file_dialog_streams(std::FILE *in, std::FILE *out) {
  dialog_in = in;
  dialog_out = out;
}

std::string ask_file_name(FileDialogKind, const std::string &title, const std::string &filter) {
  std::FILE *in = dialog_in != nullptr ? dialog_in : stdin;
  std::FILE *out = dialog_out != nullptr ? dialog_out : stderr;
  const std::string description = filter.substr(0, filter.find('|'));
  for (;;) {
    std::fprintf(out, "%s [%s]: ", title.c_str(), description.c_str());
    std::fflush(out);
    std::string name;
    if (!read_line(in, name) || name.empty()) {
      std::fputc('\n', out);
      return std::string();
    }
    const std::string path = full_path(name);
    if (!path.empty() && folder_exists(path)) {
      return path;
    }
    // As the platform's dialog does, the name is refused and asked for again.
    std::fprintf(out, "Der Ordner von \"%s\" existiert nicht.\n", name.c_str());
  }
}
