/*
 * Parses JSON text by recursive descent into a tree of Json values. parse_json starts a Reader at
 * the first byte; value looks at the next character and hands over to string, word or number, or
 * calls itself for members and items. All of them advance one shared position, and the first false
 * ends the whole parse, so a half-filled result never reaches the caller.
 */
#include "tests/cli/json.h"

#include <cstdlib>

#include "core/encoding.h"

namespace {

// Holds a reference, so the text must outlive the reader.
struct Reader {
  const std::string &s;
  size_t at = 0;

  void skip_space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) {
      ++at;
    }
  }
  bool take(char c) {
    skip_space();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Moves the position only on a match, so that value can try one word after another from the same
  // place.
  bool word(const char *w, Json &out, Json::Kind kind, bool value) {
    const std::string text = w;
    if (s.compare(at, text.size(), text) != 0) {
      return false;
    }
    at += text.size();
    out.kind = kind;
    out.boolean = value;
    return true;
  }

  bool string(std::string &out) {
    if (!take('"')) {
      return false;
    }
    while (at < s.size()) {
      const char c = s[at++];
      if (c == '"') {
        return true;
      }
      // Without the cast, bytes of UTF-8 letters would be negative where char is signed and would
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        return false;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) {
        return false;
      }
      const char e = s[at++];
      switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (at + 4 > s.size()) {
          return false;
        }
        const std::string digits = s.substr(at, 4);
        char *end = nullptr;
        const unsigned long u = std::strtoul(digits.c_str(), &end, 16);
        // strtoul stops at the first character that is no hex digit: for "00g1" the end lies after
        // two characters, so the escape is refused.
        if (end != digits.c_str() + 4) {
          return false;
        }
        at += 4;
        append_utf8(out, static_cast<char32_t>(u));
        break;
      }
      default:
        return false;
      }
    }
    return false;
  }

  bool number(Json &out) {
    const size_t begin = at;
    if (at < s.size() && s[at] == '-') {
      ++at;
    }
    // Collects every character that may occur in a number and leaves the order to strtod, which
    // must use all of them: "1-2" is collected whole, but strtod stops after the 1.
    while (at < s.size() && std::string("0123456789.eE+-").find(s[at]) != std::string::npos) {
      ++at;
    }
    const std::string text = s.substr(begin, at - begin);
    char *end = nullptr;
    out.number = std::strtod(text.c_str(), &end);
    out.kind = Json::Kind::number;
    return !text.empty() && end == text.c_str() + text.size();
  }

  bool value(Json &out, int depth) {
    skip_space();
    // Bounds the recursion: the outermost value has depth 0, so 33 nested levels are read and the
    // next one fails.
    if (at >= s.size() || depth > 32) {
      return false;
    }
    const char c = s[at];
    if (c == '{') {
      ++at;
      out.kind = Json::Kind::object;
      // The empty object is settled before the loop, which demands a member on each pass; so a
      // comma before the closing brace is an error.
      if (take('}')) {
        return true;
      }
      do {
        std::pair<std::string, Json> member;
        if (!string(member.first) || !take(':') || !value(member.second, depth + 1)) {
          return false;
        }
        out.members.push_back(std::move(member));
      } while (take(','));
      return take('}');
    }
    if (c == '[') {
      ++at;
      out.kind = Json::Kind::array;
      if (take(']')) {
        return true;
      }
      do {
        // The item is read in place; deeper calls grow only its own vectors, so the reference
        // stays valid.
        out.items.emplace_back();
        if (!value(out.items.back(), depth + 1)) {
          return false;
        }
      } while (take(','));
      return take(']');
    }
    if (c == '"') {
      out.kind = Json::Kind::string;
      return string(out.text);
    }
    // number comes last because it sets the kind even when it fails.
    return word("true", out, Json::Kind::boolean, true) ||
           word("false", out, Json::Kind::boolean, false) ||
           word("null", out, Json::Kind::null, false) || number(out);
  }
};

} // namespace

const Json &Json::operator[](const std::string &name) const {
  // Static, so the returned reference stays valid and lookups can be chained through absent names.
  // Of duplicate names the first one wins.
  static const Json missing;
  for (const auto &[key, value] : members) {
    if (key == name) {
      return value;
    }
  }
  return missing;
}

bool Json::has(const std::string &name) const {
  for (const auto &member : members) {
    if (member.first == name) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Json::names() const {
  std::vector<std::string> all;
  for (const auto &member : members) {
    all.push_back(member.first);
  }
  return all;
}

std::optional<Json> parse_json(const std::string &text) {
  Reader r{text};
  Json out;
  if (!r.value(out, 0)) {
    return std::nullopt;
  }
  r.skip_space();
  // Anything left after the value, as in "{} x", makes the whole text invalid.
  if (r.at != text.size()) {
    return std::nullopt;
  }
  return out;
}
