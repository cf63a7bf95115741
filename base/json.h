// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON output of UTF-16 texts.

#include <string>
#include <string_view>

namespace velkaro::tools {

// Appends `text` to `out` as a JSON string in UTF-8. The quotation mark, the backslash and the
// control characters are escaped, and so is every unpaired surrogate (as \uXXXX), so that no
// code unit of the text is lost.
void append_json_string(std::string& out, std::u16string_view text);
// The same, as a string of its own: also how messages quote a text, so that blanks, line breaks
// and lone surrogates show.
std::string json_string(std::u16string_view text);

}  // namespace velkaro::tools
