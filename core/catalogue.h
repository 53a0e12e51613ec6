// A front end's words in one language: a catalogue of texts keyed by the front end's own ids,
// written as a table of ids and texts. At compile time the table is checked to hold every id
// once, in order, and packed: the texts one after the other, each ending in a zero byte, and
// squeezed, for the command line must fit in a small Windows program with both its languages.
// A squeezed catalogue is unpacked once, when its language is chosen.
//
// A text may hold placeholders %1 to %9 that fill_text replaces with its arguments, in any
// order; %% is a percent sign. Texts are Windows-1252; they hold no control character but the
// line feed.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/language.h"

template <typename Id> struct CatalogueEntry {
  Id id;
  const char *text;
};

// A packed catalogue: its texts squeezed, how long they are unpacked, and where each begins.
struct Catalogue {
  const uint8_t *squeezed;
  uint16_t squeezed_size;
  uint16_t size;
  const uint16_t *starts;
  uint16_t count;
};

namespace catalogue_packing {

// The squeezed form: each byte stands for itself, but for the control characters other than the
// line feed, which no text holds. Each of those marks a copy of 3 to 32 bytes made earlier; its
// distance back follows, 1 to 127 in one byte, 128 to 32767 in two (the first with its top bit
// set and the distance's high bits, then the low byte).
inline constexpr size_t shortest_copy = 3;
inline constexpr size_t longest_copy = 32;
inline constexpr size_t nearest_far_copy = 128;
inline constexpr size_t farthest_copy = 32767;

constexpr bool is_copy_mark(uint8_t b) { return b >= 1 && b < 32 && b != '\n'; }
constexpr size_t copy_length(uint8_t mark) {
  return mark - (mark > '\n' ? 2u : 1u) + shortest_copy;
}
constexpr uint8_t copy_mark(size_t length) {
  const size_t index = length - shortest_copy;
  return static_cast<uint8_t>(index + (index + 1 >= '\n' ? 2 : 1));
}
// The bytes a copy takes in the squeezed form.
constexpr size_t copy_cost(size_t distance) { return distance < nearest_far_copy ? 2 : 3; }

constexpr size_t text_size(const char *text) {
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

template <size_t Size, size_t Count> struct Packed {
  std::array<char, Size> bytes;
  std::array<uint16_t, Count> starts;
  bool plain; // no text holds a byte that the squeezed form takes for a mark
};

template <size_t Capacity> struct Squeezed {
  std::array<uint8_t, Capacity> bytes;
  size_t size;
};

template <typename Id, size_t Count>
constexpr size_t packed_size(const CatalogueEntry<Id> (&entries)[Count]) {
  size_t size = 0;
  for (const CatalogueEntry<Id> &e : entries) {
    size += text_size(e.text) + 1;
  }
  return size;
}

template <size_t Size, typename Id, size_t Count>
constexpr Packed<Size, Count> pack(const CatalogueEntry<Id> (&entries)[Count]) {
  Packed<Size, Count> packed{};
  packed.plain = true;
  size_t at = 0;
  for (size_t i = 0; i < Count; ++i) {
    packed.starts[i] = static_cast<uint16_t>(at);
    for (const char *c = entries[i].text; *c != 0; ++c) {
      packed.plain = packed.plain && !is_copy_mark(static_cast<uint8_t>(*c));
      packed.bytes[at++] = *c;
    }
    packed.bytes[at++] = 0;
  }
  return packed;
}

// Greedy, with one look ahead: at each place the copy that saves most among the last places
// whose first three bytes hash alike, unless the next place offers one that saves more.
template <size_t Size> struct Squeezer {
  static constexpr size_t hash_size = 4096;
  static constexpr int32_t chain_depth = 64;
  const std::array<char, Size> &in;
  std::array<int32_t, hash_size> head{};
  std::array<int32_t, Size> earlier{};

  constexpr uint8_t byte(size_t i) const { return static_cast<uint8_t>(in[i]); }
  constexpr size_t hash(size_t i) const {
    return ((byte(i) * 2654u) ^ (byte(i + 1) * 40503u) ^ (byte(i + 2) * 97u)) % hash_size;
  }
  constexpr void remember(size_t i) {
    if (i + 3 <= Size) {
      const size_t h = hash(i);
      earlier[i] = head[h];
      head[h] = static_cast<int32_t>(i);
    }
  }
  struct Copy {
    size_t length;
    size_t distance;
    size_t saved;
  };
  constexpr Copy best_copy(size_t i) const {
    Copy best{0, 0, 0};
    if (i + shortest_copy > Size) {
      return best;
    }
    int32_t candidate = head[hash(i)];
    for (int32_t depth = 0; candidate >= 0 && depth < chain_depth; ++depth) {
      const size_t from = static_cast<size_t>(candidate);
      const size_t distance = i - from;
      if (distance > farthest_copy) {
        break;
      }
      size_t length = 0;
      while (length < longest_copy && i + length < Size && in[from + length] == in[i + length]) {
        ++length;
      }
      const size_t cost = copy_cost(distance);
      if (length >= shortest_copy && length > cost && length - cost > best.saved) {
        best = Copy{length, distance, length - cost};
      }
      candidate = earlier[from];
    }
    return best;
  }
};

template <size_t Size> constexpr Squeezed<Size> squeeze(const std::array<char, Size> &in) {
  Squeezed<Size> out{};
  Squeezer<Size> squeezer{in};
  squeezer.head.fill(-1);
  auto copy = squeezer.best_copy(0);
  size_t i = 0;
  while (i < Size) {
    squeezer.remember(i);
    const auto next = i + 1 < Size ? squeezer.best_copy(i + 1) : decltype(copy){0, 0, 0};
    if (copy.saved == 0 || next.saved > copy.saved + 1) {
      out.bytes[out.size++] = squeezer.byte(i);
      copy = next;
      ++i;
      continue;
    }
    out.bytes[out.size++] = copy_mark(copy.length);
    if (copy.distance >= nearest_far_copy) {
      out.bytes[out.size++] = static_cast<uint8_t>(0x80 | copy.distance >> 8);
    }
    out.bytes[out.size++] = static_cast<uint8_t>(copy.distance & 0xFF);
    for (size_t k = 1; k < copy.length; ++k) {
      squeezer.remember(i + k);
    }
    i += copy.length;
    copy = i < Size ? squeezer.best_copy(i) : decltype(copy){0, 0, 0};
  }
  return out;
}

// What the program keeps of a catalogue: the squeezed texts and where each begins unpacked.
template <size_t SqueezedSize, size_t Count> struct Kept {
  std::array<uint8_t, SqueezedSize> squeezed;
  std::array<uint16_t, Count> starts;
  uint16_t size;
};

template <size_t SqueezedSize, size_t Size, size_t Count>
constexpr Kept<SqueezedSize, Count> keep(const Packed<Size, Count> &packed,
                                         const Squeezed<Size> &squeezed) {
  static_assert(Size < 65536, "a catalogue's places are 16 bits");
  Kept<SqueezedSize, Count> kept{};
  for (size_t i = 0; i < SqueezedSize; ++i) {
    kept.squeezed[i] = squeezed.bytes[i];
  }
  kept.starts = packed.starts;
  kept.size = static_cast<uint16_t>(Size);
  return kept;
}

} // namespace catalogue_packing

// Every id once, in the order of its value from 0: the table is indexed by the id.
template <typename Id, size_t Count>
constexpr bool in_id_order(const CatalogueEntry<Id> (&entries)[Count]) {
  for (size_t i = 0; i < Count; ++i) {
    if (static_cast<size_t>(entries[i].id) != i) {
      return false;
    }
  }
  return true;
}

// A table's catalogue, made at compile time: its texts packed, checked to hold no control
// character but the line feed, and squeezed. The program keeps the squeezed bytes and the
// starts, not the table or the packed texts.
template <const auto &entries> struct CatalogueOf {
  static_assert(in_id_order(entries), "every text once, in the order of the ids");
  static constexpr auto packed =
      catalogue_packing::pack<catalogue_packing::packed_size(entries)>(entries);
  static_assert(packed.plain, "a text holds a control character other than the line feed");
  static constexpr auto squeezed = catalogue_packing::squeeze(packed.bytes);
  static constexpr auto kept = catalogue_packing::keep<squeezed.size>(packed, squeezed);
  static constexpr Catalogue catalogue{kept.squeezed.data(), static_cast<uint16_t>(squeezed.size),
                                       kept.size, kept.starts.data(),
                                       static_cast<uint16_t>(kept.starts.size())};
};

// Unpacks the catalogue: its texts one after the other, as the starts count them.
std::string unpack_catalogue(const Catalogue &catalogue);

// A front end's two catalogues and the texts of the one it speaks, unpacked when it is chosen.
struct SpokenTexts {
  const Catalogue *german;
  const Catalogue *english;
  const Catalogue *chosen; // none yet: German
  std::string texts;
};
void speak_in(SpokenTexts &spoken, Language language);
const char *spoken_text(SpokenTexts &spoken, uint16_t id);

// One argument of a text: a text, or a number written in decimal.
struct TextArg {
  const char *text;
  size_t size;
  int64_t number;
  TextArg(const std::string &s) : text(s.data()), size(s.size()), number(0) {}
  TextArg(const char *s) : text(s), size(catalogue_packing::text_size(s)), number(0) {}
  template <std::integral T>
  TextArg(T n) : text(nullptr), size(0), number(static_cast<int64_t>(n)) {}
};

// The text with %1 to %9 replaced by the arguments (a missing one by nothing) and %% by %.
std::string fill_text(const char *text, std::initializer_list<TextArg> args);
// Which placeholders the text holds: bit n for %n.
uint32_t placeholders_of(const char *text);
// The number in decimal after OUT, "-" for negatives, as fill_text writes it.
void append_decimal(std::string &out, int64_t n);
