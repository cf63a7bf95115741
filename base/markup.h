// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text put into HTML or XML markup, in an element or an attribute value.

#include <string>
#include <string_view>

namespace velkaro {

// Appends `text` (UTF-8) to `out` with & < > " ' written as character references, as both HTML
// and XML read them.
inline void append_escaped_markup(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

}  // namespace velkaro
