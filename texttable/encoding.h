// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The character encoding of a text table: UTF-8 unless named, any other through glibc's iconv
// (GB18030, which covers GBK and GB2312; Big5; UTF-16 with its byte-order mark; ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "texttable/byte_source.h"

namespace velkaro::tools {

// Whether `encoding` names UTF-16 (with or without its byte order), in any spelling.
bool is_utf16_name(std::string_view encoding);

// Whether `encoding` names UTF-8, in any spelling.
bool is_utf8_name(std::string_view encoding);

// Whether `encoding` is UTF-8 or a name iconv knows.
bool is_known_encoding(const std::string& encoding);

// Tells whether a line is the header of a table, for the guess of a file's encoding.
using HeaderTest = std::function<bool(std::u16string_view line)>;

// The text of `bytes` as UTF-16, decoded from `encoding` piece by piece; an empty `encoding` is
// UTF-8. Bytes that are not valid in the encoding are refused with the line (and, for UTF-8, the
// byte of the line). Without an encoding, a file that is not UTF-8 is never decoded some other
// way: the message names the encoding it most likely has and the option that reads it, judged by
// a byte-order mark and by which encoding makes `is_header` true of the first line (the bytes
// are then read again from the start). Errors read "SOURCE: line L: reason", with
// `source_name` as SOURCE, except those of `bytes`, which pass as they are.
class TextDecoder {
 public:
  TextDecoder(ByteSource& bytes, std::string encoding, HeaderTest is_header,
              std::string source_name);
  TextDecoder(TextDecoder&&) noexcept;
  TextDecoder& operator=(TextDecoder&&) noexcept;
  ~TextDecoder();

  // Appends the next piece of the text to `text`: whole lines of UTF-8, or what a piece of bytes
  // in another encoding holds. False once the text has ended.
  Result<bool> read(std::u16string& text);

  // An iconv conversion from one encoding to UTF-8.
  class Conversion;

 private:
  Result<bool> read_utf8(std::u16string& text);
  Result<bool> read_converted(std::u16string& text);
  Status decode_utf8_lines(std::string_view lines, std::u16string& text);
  Error not_utf8(std::string_view lines, const Error& fault);
  Error error(std::size_t line, const std::string& reason) const;

  ByteSource* bytes_;
  bool guess_;            // no encoding named: a file that is not UTF-8 gets a guess
  std::string encoding_;  // empty: UTF-8
  HeaderTest is_header_;
  std::string source_name_;
  std::unique_ptr<Conversion> conversion_;  // for an encoding other than UTF-8
  bool gb18030_ = false;  // the encoding is GB18030, whose differing codes are read both ways
  std::string pending_;         // bytes read but not yet decoded: a line begun, or a character
  std::size_t line_ = 1;        // the line on which the text not yet decoded begins
  std::uint64_t decoded_ = 0;   // bytes decoded so far
  bool first_lines_ = true;     // nothing decoded yet
  bool ended_ = false;          // the bytes have ended
};

}  // namespace velkaro::tools
