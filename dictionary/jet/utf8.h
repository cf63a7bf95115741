#pragma once
// Conversions between UTF-16 (the text of a database) and UTF-8 (files, messages, terminals).

#include <string>
#include <string_view>

#include "dictionary/result.h"

namespace velkaro::jet {

// UTF-8 of `text`; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);
// The same, appended to `out` (no temporary string).
void append_utf8(std::string& out, std::u16string_view text);

// Strict decoding: fails on malformed or overlong sequences, encoded surrogates and values
// above U+10FFFF, with a message that gives the byte offset of the first bad byte.
Result<std::u16string> from_utf8(std::string_view text);

}  // namespace velkaro::jet
