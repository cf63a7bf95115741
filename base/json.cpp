// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json.h"

#include <array>

#include "base/utf8.h"

namespace velkaro::tools {
namespace {

// The most bytes one code unit becomes: \uXXXX.
constexpr std::size_t kMostEscapedBytes = 6;

// Writes \uXXXX for `unit` at `p`; gives the end.
char* write_unicode_escape(char* p, char16_t unit) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  *p++ = '\\';
  *p++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(unit >> shift) & 0xF];
  return p;
}

// Writes the escape of an ASCII unit that JSON does not take as it is; gives the end.
char* write_escape(char* p, char16_t unit) {
  char short_form = 0;
  switch (unit) {
    case u'"': short_form = '"'; break;
    case u'\\': short_form = '\\'; break;
    case u'\n': short_form = 'n'; break;
    case u'\r': short_form = 'r'; break;
    case u'\t': short_form = 't'; break;
    case u'\b': short_form = 'b'; break;
    case u'\f': short_form = 'f'; break;
    default: return write_unicode_escape(p, unit);
  }
  *p++ = '\\';
  *p++ = short_form;
  return p;
}

}  // namespace

void append_json_string(std::string& out, std::u16string_view text) {
  const std::size_t start = out.size();
  out.resize(start + kMostEscapedBytes * text.size() + 2);
  char* p = out.data() + start;
  *p++ = '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0x80 && !is_high_surrogate(unit) && !is_low_surrogate(unit)) {
      p = write_utf8_unit(p, unit);
    } else if (unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\') {
      *p++ = static_cast<char>(unit);
    } else if (unit < 0x80) {
      p = write_escape(p, unit);
    } else if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      p = write_utf8(p, text.substr(i++, 2));
    } else {
      p = write_unicode_escape(p, unit);  // a lone surrogate, which UTF-8 cannot carry
    }
  }
  *p++ = '"';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string json_string(std::u16string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace velkaro::tools
