// A writer of JSON that cannot produce invalid JSON: objects and arrays are opened and closed in
// order, an object takes a key before each value, commas and quotes are the writer's own. Texts
// are Windows-1252 and come out as ASCII, every other character as its \u escape, so that no
// reader has to guess an encoding.
#pragma once

#include <cstdint>
#include <string>

struct JsonWriter {
  std::string out;
  // One entry per open object ('{') or array ('['), and whether it holds a value already ('1').
  std::string open;
  std::string filled;
  bool key_written; // inside an object: a key waits for its value
  bool done;        // the one top-level value is complete
  bool misused;     // a call out of order; the document is then withheld
};

void json_begin_object(JsonWriter &w);
void json_end_object(JsonWriter &w);
void json_begin_array(JsonWriter &w);
void json_end_array(JsonWriter &w);
// The key of the next value; only inside an object.
void json_key(JsonWriter &w, const char *key);
void json_string(JsonWriter &w, const std::string &text);
void json_number(JsonWriter &w, int64_t value);
void json_null(JsonWriter &w);
// A key and its value, inside an object; a text that is not present is written as null.
void json_text_member(JsonWriter &w, const char *key, const std::string &text);
void json_number_member(JsonWriter &w, const char *key, int64_t value);
void json_text_or_null_member(JsonWriter &w, const char *key, bool present,
                              const std::string &text);
// The document, once its top-level value is complete and every call came in order; otherwise
// a document that says so, still valid JSON.
std::string json_document(const JsonWriter &w);
