// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json.h"

#include <array>

#include "base/utf8.h"

namespace velkaro::tools {
namespace {

void append_unicode_escape(std::string& out, char16_t unit) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::u16string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the units not yet written
  const auto flush = [&](std::size_t end) {
    append_utf8(out, text.substr(run, end - run));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;  // a pair: written with its run
      continue;
    }
    const bool lone_surrogate = is_high_surrogate(unit) || is_low_surrogate(unit);
    if (!lone_surrogate && unit >= 0x20 && unit != u'"' && unit != u'\\') continue;

    flush(i);
    run = i + 1;
    switch (unit) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      case u'\b': out += "\\b"; break;
      case u'\f': out += "\\f"; break;
      default: append_unicode_escape(out, unit); break;
    }
  }
  flush(text.size());
  out += '"';
}

std::string json_string(std::u16string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace velkaro::tools
