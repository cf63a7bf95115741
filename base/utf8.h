// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between UTF-16 (the text of a database) and UTF-8 (files, messages, terminals).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaro {

// The two halves of a UTF-16 surrogate pair: the high (first) and the low (second) unit.
constexpr bool is_high_surrogate(char32_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The first unit of `text` that is half of no surrogate pair, or nothing.
std::optional<char16_t> lone_surrogate(std::u16string_view text) noexcept;

// The characters (code points) in the first `end` units of `text`: a surrogate pair counts
// once, a lone half once.
std::size_t characters_before(std::u16string_view text, std::size_t end) noexcept;

// "U+XXXX", the name of a code unit in messages.
std::string code_unit_name(char16_t unit);

// UTF-8 of `text`; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);
// The same, appended to `out` (no temporary string).
void append_utf8(std::string& out, std::u16string_view text);
// The most bytes of UTF-8 that one code unit of UTF-16 becomes (a surrogate pair: 4 for 2).
inline constexpr std::size_t kMostUtf8Bytes = 3;
// Writes the UTF-8 of `unit`, which is no surrogate, at `p`; gives the end.
inline char* write_utf8_unit(char* p, char16_t unit) noexcept {
  if (unit < 0x80) {
    *p++ = static_cast<char>(unit);
  } else if (unit < 0x800) {
    *p++ = static_cast<char>(0xC0 | (unit >> 6));
    *p++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *p++ = static_cast<char>(0xE0 | (unit >> 12));
    *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return p;
}
// The same, written at `p`, which has room for kMostUtf8Bytes a unit; gives the end.
char* write_utf8(char* p, std::u16string_view text) noexcept;

// Strict decoding: fails on malformed or overlong sequences, encoded surrogates and values
// above U+10FFFF, with a message that gives the byte offset of the first bad byte.
Result<std::u16string> from_utf8(std::string_view text);
// The same, appended to `out`; on failure `out` is left as it was.
Status append_from_utf8(std::u16string& out, std::string_view text);

}  // namespace velkaro
