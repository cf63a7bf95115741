// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace velkaro {

namespace {

// Converts text between UTF-16 and UTF-8 and finds or counts code points in UTF-16. On the way
// out, append_utf8 copies ASCII directly and sends the rest through code_point_at, which joins
// surrogate pairs, and encode_utf8. On the way in, from_utf8 checks one sequence at a time and
// append_utf16 splits large values into pairs again. Bad input is treated differently each way: a
// lone surrogate going out becomes U+FFFD, while one malformed sequence coming in fails the whole
// text.
constexpr char32_t kReplacement = 0xFFFD;

// The code point whose first unit is text[i]: a surrogate pair's, or the unit's own.
struct CodePoint {
  char32_t value;
  std::size_t units;  // 2 for a surrogate pair
  bool lone;          // a lone surrogate, half of no pair
};
CodePoint code_point_at(std::u16string_view text, std::size_t i) noexcept {
  const char32_t unit = text[i];
  if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
    // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. append_utf16 does the reverse.
    return {0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2, false};
  }
  return {unit, 1, is_high_surrogate(unit) || is_low_surrogate(unit)};
}

// Writes the UTF-8 of `c` at `p` (room for 4 bytes); gives the end.
char* encode_utf8(char* p, char32_t c) {
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

}  // namespace

std::optional<char16_t> lone_surrogate(std::u16string_view text) noexcept {
  // Blocks without a surrogate are passed over whole (a test the compiler vectorises).
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    bool surrogate = false;
    for (std::size_t k = 0; k < kBlock; ++k) surrogate |= (text[i + k] & 0xF800) == 0xD800;
    if (surrogate) break;
  }
  while (i < text.size()) {
    if (text[i] < 0xD800 || text[i] > 0xDFFF) {
      ++i;
      continue;
    }
    const CodePoint point = code_point_at(text, i);
    if (point.lone) return text[i];
    i += point.units;
  }
  return std::nullopt;
}

std::size_t characters_before(std::u16string_view text, std::size_t end) noexcept {
  std::size_t count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    // Only the low half of a pair is skipped, so a pair that `end` cuts in two already counts
    // through its high half: for A D83D DE00, both end 2 and end 3 give 2. `end` must not exceed
    // text.size().
    if (!(is_low_surrogate(text[i]) && i > 0 && is_high_surrogate(text[i - 1]))) ++count;
  }
  return count;
}

std::string code_unit_name(char16_t unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(unit));
  return buffer;
}

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  append_utf8(out, text);
  return out;
}

char* write_utf8(char* p, std::u16string_view text) noexcept {
  const char16_t* unit = text.data();
  const char16_t* const end = unit + text.size();
  while (unit != end) {
    if (!is_high_surrogate(*unit) && !is_low_surrogate(*unit)) {
      p = write_utf8_unit(p, *unit++);
    } else {
      const auto at = static_cast<std::size_t>(unit - text.data());
      const CodePoint point = code_point_at(text, at);
      p = encode_utf8(p, point.lone ? kReplacement : point.value);
      unit += point.units;
    }
  }
  return p;
}

void append_utf8(std::string& out, std::u16string_view text) {
  const std::size_t start = out.size();
  out.resize(start + kMostUtf8Bytes * text.size());
  char* const end = write_utf8(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

Status append_from_utf8(std::u16string& out, std::string_view text) {
  // At most one code unit a byte (4 bytes make a surrogate pair).
  const std::size_t start = out.size();
  out.resize(start + text.size());
  char16_t* p = out.data() + start;
  const auto byte = [text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
      // ASCII, then eight bytes at a time while they are ASCII too.
      *p++ = static_cast<char16_t>(lead);
      ++i;
      for (std::uint64_t eight = 0; i + 8 <= text.size(); i += 8) {
        std::memcpy(&eight, text.data() + i, 8);
        if ((eight & 0x8080808080808080U) != 0) break;
        for (std::size_t k = 0; k < 8; ++k) *p++ = static_cast<char16_t>(byte(i + k));
      }
      continue;
    }
    // The most common sequence: three bytes of a character outside the surrogates.
    if ((lead & 0xF0) == 0xE0 && i + 3 <= text.size()) {
      const std::uint8_t second = byte(i + 1);
      const std::uint8_t third = byte(i + 2);
      const char32_t c = ((lead & 0x0FU) << 12) | ((second & 0x3FU) << 6) | (third & 0x3FU);
      if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && c >= 0x800 &&
          !is_high_surrogate(c) && !is_low_surrogate(c)) {
        *p++ = static_cast<char16_t>(c);
        i += 3;
        continue;
      }
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, smallest = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid || c < smallest || c > 0x10FFFF || is_high_surrogate(c) || is_low_surrogate(c)) {
      out.resize(start);
      return Error{ErrorCode::InvalidInput,
                   "invalid UTF-8 at byte " + std::to_string(i + 1)};
    }
    if (c < 0x10000) {
      *p++ = static_cast<char16_t>(c);
    } else {
      *p++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += length;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return Done{};
}

Result<std::u16string> from_utf8(std::string_view text) {
  std::u16string out;
  if (Status decoded = append_from_utf8(out, text); !decoded) return std::move(decoded).error();
  return out;
}

}  // namespace velkaro
