// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the search reads texts: the units it folds, the kinds of units a query is made of, a
// reading's syllable and tone. Shared by the search of one query and the index for many.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "dictionary/field_value.h"

namespace velkaro::lookup::search_text {

constexpr bool is_space(char16_t unit) noexcept {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\u3000';
}
constexpr bool is_digit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
// A Latin letter, with or without diacritics (Basic Latin, Latin-1, Latin Extended A and B,
// Latin Extended Additional).
constexpr bool is_latin_letter(char16_t unit) noexcept {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
         (unit >= u'\u00C0' && unit <= u'\u024F' && unit != u'\u00D7' && unit != u'\u00F7') ||
         (unit >= u'\u1E00' && unit <= u'\u1EFF');
}
constexpr bool is_wildcard(char16_t unit) noexcept { return unit == u'?' || unit == u'*'; }

// The code point at `text[at]`, and how many units it takes.
inline std::pair<char32_t, std::size_t> code_point_at(std::u16string_view text,
                                                      std::size_t at) noexcept {
  const char16_t first = text[at];
  if (is_high_surrogate(first) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
    return {0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00), 2};
  }
  return {first, 1};
}

// A unit as the search compares it: a full-width form of ASCII as the ASCII character (as NFKC
// takes it), the ideographic space as a space, upper-cased.
inline char16_t folded(char16_t unit) noexcept {
  // ASCII, most of what a scan folds, without the call.
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  if (unit >= u'\uFF01' && unit <= u'\uFF5E') {
    return dictionary::upper_case(static_cast<char16_t>(unit - 0xFEE0));
  }
  if (unit == u'\u3000') return u' ';
  return dictionary::upper_case(unit);
}

// `value`'s units folded into `out` (reused, so that a scan allocates once).
inline void folded_into(dictionary::FieldValue value, std::u16string& out) {
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) out[i] = folded(value.unit(i));
}

// The syllable of an upper-cased reading and its tone: the digits at its end.
inline std::pair<std::u16string_view, std::u16string_view> syllable_and_tone(
    std::u16string_view reading) {
  std::size_t end = reading.size();
  while (end > 0 && is_digit(reading[end - 1])) --end;
  return {reading.substr(0, end), reading.substr(end)};
}

// The query's characters (spaces left out, each once), in its order.
inline std::vector<std::u16string> characters_of(std::u16string_view text) {
  std::vector<std::u16string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t units = code_point_at(text, at).second;
    std::u16string character(text.substr(at, units));
    at += units;
    if (character.size() == 1 && is_space(character[0])) continue;
    if (std::find(characters.begin(), characters.end(), character) == characters.end()) {
      characters.push_back(std::move(character));
    }
  }
  return characters;
}

// What a query in its forgiving form asks for.
struct QueryShape {
  bool pattern;     // holds ? or *
  bool characters;  // no Latin letter or digit: the rows of its characters
  bool reading;     // Latin letters, digits and wildcards only: the rows of a reading
};

inline QueryShape shape_of(std::u16string_view form) {
  const bool pattern = std::any_of(form.begin(), form.end(), is_wildcard);
  const bool latin = std::any_of(form.begin(), form.end(), [](char16_t unit) {
    return is_latin_letter(unit) || is_digit(unit);
  });
  const bool reading = latin && std::all_of(form.begin(), form.end(), [](char16_t unit) {
    return is_latin_letter(unit) || is_digit(unit) || is_wildcard(unit);
  });
  return {pattern, !latin, reading};
}

}  // namespace velkaro::lookup::search_text
