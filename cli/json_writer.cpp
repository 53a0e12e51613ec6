#include "cli/json_writer.h"

#include "core/catalogue.h"
#include "core/encoding.h"

namespace {

// Before a value: a comma after an earlier one, and only where a value may stand.
bool begin_value(JsonWriter &w) {
  if (w.misused || w.done) {
    w.misused = true;
    return false;
  }
  if (!w.open.empty()) {
    if (w.open.back() == '{') {
      if (!w.key_written) {
        w.misused = true;
        return false;
      }
      w.key_written = false;
    } else {
      if (w.filled.back() == '1') {
        w.out += ", ";
      }
      w.filled.back() = '1';
    }
  }
  return true;
}

void end_value(JsonWriter &w) {
  if (w.open.empty()) {
    w.done = true;
  }
}

void close(JsonWriter &w, char opener, char closer) {
  // A waiting key also forbids closing, or {"a": } would result.
  if (w.misused || w.open.empty() || w.open.back() != opener || w.key_written) {
    w.misused = true;
    return;
  }
  w.open.pop_back();
  w.filled.pop_back();
  w.out += closer;
  end_value(w);
}

void quoted(std::string &out, const std::string &text) {
  static const char hex_digits[] = "0123456789abcdef";
  out += '"';
  // Unsigned, so that bytes from 0x80 up do not turn negative. For 0xE4, U+00E4, the shifts 12, 8,
  // 4 and 0 give the digits 0, 0, e, 4.
  for (unsigned char c : text) {
    const char32_t u = cp1252_to_unicode(c);
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) {
        out += hex_digits[(u >> shift) & 0xF];
      }
    }
  }
  out += '"';
}

void open_container(JsonWriter &w, char opener) {
  if (begin_value(w)) {
    w.out += opener;
    w.open.push_back(opener);
    w.filled.push_back('0');
  }
}

void scalar(JsonWriter &w, const std::string &text) {
  if (begin_value(w)) {
    w.out += text;
    end_value(w);
  }
}

} // namespace

void json_begin_object(JsonWriter &w) { open_container(w, '{'); }
void json_end_object(JsonWriter &w) { close(w, '{', '}'); }
void json_begin_array(JsonWriter &w) { open_container(w, '['); }
void json_end_array(JsonWriter &w) { close(w, '[', ']'); }

void json_key(JsonWriter &w, const char *key) {
  if (w.misused || w.open.empty() || w.open.back() != '{' || w.key_written) {
    w.misused = true;
    return;
  }
  if (w.filled.back() == '1') {
    w.out += ", ";
  }
  w.filled.back() = '1';
  quoted(w.out, key);
  w.out += ": ";
  w.key_written = true;
}

void json_string(JsonWriter &w, const std::string &text) {
  std::string q;
  quoted(q, text);
  scalar(w, q);
}

void json_number(JsonWriter &w, int64_t value) {
  std::string digits;
  append_decimal(digits, value);
  scalar(w, digits);
}
void json_null(JsonWriter &w) { scalar(w, "null"); }

void json_text_member(JsonWriter &w, const char *key, const std::string &text) {
  json_key(w, key);
  json_string(w, text);
}

void json_number_member(JsonWriter &w, const char *key, int64_t value) {
  json_key(w, key);
  json_number(w, value);
}

void json_text_or_null_member(JsonWriter &w, const char *key, bool present,
                              const std::string &text) {
  json_key(w, key);
  if (present) {
    json_string(w, text);
  } else {
    json_null(w);
  }
}

std::string json_document(const JsonWriter &w) {
  if (w.misused || !w.done) {
    return "{\"error\": \"internal: the JSON document was not completed\"}";
  }
  return w.out;
}
