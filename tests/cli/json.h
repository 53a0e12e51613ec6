// A reader for the JSON that the command line prints: enough of the format to take each printed
// document apart and find out whether it is JSON at all.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text; // a string's value in UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members; // in the order written

  // The member of that name; a null value for a missing member or a value that is no object.
  const Json &operator[](const std::string &name) const;
  bool has(const std::string &name) const;
  std::vector<std::string> names() const;
};

// The one value that the text holds, white space around it allowed; nothing when the text is
// not JSON.
std::optional<Json> parse_json(const std::string &text);
