/*
 * Reads and writes a set-up form through a context pointer and three functions, so the helpers
 * need not know what holds the fields. The in-memory form supplied here keeps a selection for the
 * two start conditions and a text for the other fields. Numbers pass through the same interface,
 * and bit patterns are converted between digit texts and one byte per bit.
 */
#include "core/form.h"

#include "core/text.h"

namespace {

constexpr const char *initial_pattern = "10101001101101100101010";

ControlId pattern_control(int32_t channel) {
  return channel == 1 ? control::pattern_ch1 : control::pattern_ch2;
}

// Has no range check, so callers must first make sure that id is a field.
size_t slot(ControlId id) { return static_cast<size_t>(id - control::first_field); }

std::string memory_get_text(void *context, ControlId id) {
  auto &m = *static_cast<MemoryForm *>(context);
  if (!is_field(id)) {
    return std::string();
  }
  if (is_list_field(id)) {
    const int32_t sel = m.selection[slot(id)];
    // A selection of -1 reads as empty text, like a list with nothing chosen.
    return sel == 0 || sel == 1 ? int_to_text(sel) : std::string();
  }
  return m.text[slot(id)];
}

void memory_set_text(void *context, ControlId id, const std::string &text) {
  auto &m = *static_cast<MemoryForm *>(context);
  // List fields ignore text; they change only through memory_select_item.
  if (is_field(id) && !is_list_field(id)) {
    // A control's text ends at its first zero byte.
    m.text[slot(id)] = std::string(text.c_str());
  }
}

void memory_select_item(void *context, ControlId id, int32_t index) {
  auto &m = *static_cast<MemoryForm *>(context);
  if (is_list_field(id)) {
    // Any index but 0 or 1 clears the selection.
    m.selection[slot(id)] = index == 0 || index == 1 ? index : -1;
  }
}

} // namespace

bool is_list_field(ControlId id) {
  return id == control::start_condition_ch1 || id == control::start_condition_ch2;
}

std::string initial_field_text(ControlId id) {
  switch (id) {
  case control::start_condition_ch1:
  case control::start_condition_ch2:
  case control::delay_ch1:
  case control::delay_ch2:
  case control::run_count:
    return "0";
  case control::start_condition_duration:
    return "1000";
  case control::zero_duration_ch1:
  case control::one_duration_ch1:
  case control::zero_duration_ch2:
  case control::one_duration_ch2:
    return "250";
  case control::pattern_ch1:
  case control::pattern_ch2:
    return initial_pattern;
  default:
    return std::string();
  }
}

std::string get_field_text(const ParameterForm &form, ControlId id) {
  return form.get_text(form.context, id);
}

void set_field_text(const ParameterForm &form, ControlId id, const std::string &text) {
  form.set_text(form.context, id, text);
}

int32_t get_field_int(const ParameterForm &form, ControlId id) {
  return text_to_int(get_field_text(form, id));
}

void set_field_int(const ParameterForm &form, ControlId id, int32_t value) {
  if (is_list_field(id)) {
    form.select_item(form.context, id, value);
  } else {
    set_field_text(form, id, int_to_text(value));
  }
}

// Sets both arrays for each field, so nothing from an earlier use remains.
void init_memory_form(MemoryForm &memory) {
  for (ControlId id = control::first_field; id <= control::last_field; ++id) {
    memory.text[slot(id)] = is_list_field(id) ? std::string() : initial_field_text(id);
    memory.selection[slot(id)] = is_list_field(id) ? text_to_int(initial_field_text(id)) : -1;
  }
}

// The form keeps a pointer to memory, which must outlive it.
ParameterForm memory_form(MemoryForm &memory) {
  return ParameterForm{&memory, memory_get_text, memory_set_text, memory_select_item};
}

// Returns the trimmed length even when it does not fit, leaving pattern untouched, so the caller
// must test the result before using the bits. Entries beyond the length keep their old values.
int32_t pattern_from_form(const ParameterForm &form, int32_t channel, BitPattern &pattern) {
  const std::string t = text_trim(get_field_text(form, pattern_control(channel)));
  const int32_t n = text_length(t);
  if (!pattern_fits(n)) {
    return n;
  }
  for (int32_t k = n; k >= 1; --k) {
    // Text positions count from 1 and the buffer from 0: in "101", position 3 fills pattern[2].
    pattern[static_cast<size_t>(k - 1)] =
        static_cast<uint8_t>(text_to_int(text_mid(t, k, 1)) & 0xFF);
  }
  return n;
}

void pattern_to_form(const ParameterForm &form, int32_t channel, const BitPattern &pattern,
                     int32_t length) {
  // Keeps the loop inside the buffer; a length of zero or less writes an empty text.
  if (length > pattern_buffer_size) {
    length = pattern_buffer_size;
  }
  std::string text;
  for (int32_t i = 0; i < length; ++i) {
    text += int_to_text(pattern[static_cast<size_t>(i)]);
  }
  set_field_text(form, pattern_control(channel), text);
}

// Removes only the digits 2 to 9 from both patterns, so "10213" becomes "101", while letters and
// spaces stay.
void strip_pattern_digits(const ParameterForm &form) {
  for (const ControlId id : {control::pattern_ch1, control::pattern_ch2}) {
    std::string t = get_field_text(form, id);
    for (char digit = '9'; digit >= '2'; --digit) {
      t = text_replace(t, std::string(1, digit), std::string());
    }
    set_field_text(form, id, t);
  }
}
