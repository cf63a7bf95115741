#pragma once
// The character encoding of a text table: UTF-8 unless named, any other through glibc's iconv
// (GB18030, which covers GBK and GB2312; Big5; UTF-16 with its byte-order mark; ...).

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaro::tools {

// Whether `encoding` is UTF-8 or a name iconv knows.
bool is_known_encoding(const std::string& encoding);

// The text of `bytes` as UTF-16, decoded from `encoding`; an empty `encoding` is UTF-8.
// Bytes that are not valid in the encoding are refused with the line (and, for UTF-8, the byte
// of the line). Without an encoding, a file that is not UTF-8 is never decoded some other way:
// the message names the encoding it most likely has and the option that reads it, judged by a
// byte-order mark and by which encoding makes `is_header` true of the first line.
// Errors read "SOURCE:LINE: reason", with `source_name` as SOURCE.
using HeaderTest = std::function<bool(std::u16string_view line)>;
Result<std::u16string> decode_text(std::string_view bytes, const std::string& encoding,
                                   const HeaderTest& is_header, std::string_view source_name);

}  // namespace velkaro::tools
