// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "texttable/source_error.h"

namespace velkaro::tools {

namespace {

// The legacy encodings a spreadsheet on Chinese Windows saves in, tried for the guess.
constexpr std::string_view kGuessedEncodings[] = {"GB18030", "Big5"};
// Big5 with the characters of Hong Kong, many of them Cantonese, which plain Big5 lacks.
constexpr std::string_view kBig5Hkscs = "BIG5-HKSCS";

// The characters on whose GB18030 codes glibc's table (that of GB18030-2022, at two bytes) and
// LibreOffice's (that of GB18030-2005, in four bytes) differ: glibc refuses these four-byte codes,
// which LibreOffice writes, and both are read.
struct FourByteCode {
  std::string_view bytes;
  char16_t unit;
};
constexpr FourByteCode kGb18030FourByteCodes[] = {
    {"\x82\x35\x90\x37", 0x9FB4}, {"\x82\x35\x90\x38", 0x9FB5}, {"\x82\x35\x90\x39", 0x9FB6},
    {"\x82\x35\x91\x30", 0x9FB7}, {"\x82\x35\x91\x31", 0x9FB8}, {"\x82\x35\x91\x32", 0x9FB9},
    {"\x82\x35\x91\x33", 0x9FBA}, {"\x82\x35\x91\x34", 0x9FBB}, {"\x84\x31\x82\x36", 0xFE10},
    {"\x84\x31\x82\x37", 0xFE11}, {"\x84\x31\x82\x38", 0xFE12}, {"\x84\x31\x82\x39", 0xFE13},
    {"\x84\x31\x83\x30", 0xFE14}, {"\x84\x31\x83\x31", 0xFE15}, {"\x84\x31\x83\x32", 0xFE16},
    {"\x84\x31\x83\x33", 0xFE17}, {"\x84\x31\x83\x34", 0xFE18}, {"\x84\x31\x83\x35", 0xFE19},
};
// And one that both tables hold, swapped: LibreOffice writes U+1E3F (ḿ) as 81 35 F4 37, which glibc
// reads as U+E7C7 of the Private Use Area, and U+E7C7 as A8 BC, which glibc reads as U+1E3F.
constexpr char16_t kGb18030SwappedUse = 0xE7C7;
constexpr char16_t kGb18030SwappedCharacter = 0x1E3F;

constexpr const char* kUtf16WithoutMark =
    "looks like UTF-16 without a byte-order mark: use --encoding UTF-16LE (or UTF-16BE)";

// An encoding's name in capitals, without - and _.
std::string plain_name(std::string_view encoding) {
  std::string name;
  for (const char c : encoding) {
    if (c == '-' || c == '_') continue;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(byte)));
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

std::string_view first_line(std::string_view bytes) { return bytes.substr(0, bytes.find('\n')); }

// Whether `bytes`, read from their start, decode from `encoding` without a fault; `take` gets
// each piece of the text.
bool decode_all(ByteSource& bytes, const std::string& encoding,
                const std::function<void(std::u16string_view)>& take) {
  if (!bytes.rewind()) return false;
  TextDecoder decoder(bytes, encoding, nullptr, "");
  std::u16string text;
  for (;;) {
    Result<bool> more = decoder.read(text);
    if (!more) return false;
    if (!*more) return true;
    take(text);
    text.clear();
  }
}

// What a file that is not UTF-8 most likely is, and the option that reads it.
std::string guess_encoding(ByteSource& bytes, const HeaderTest& is_header) {
  std::string head;  // the first line, and what else came with it
  if (bytes.rewind()) {
    for (Result<std::string_view> piece = bytes.read(); piece && !piece->empty();
         piece = bytes.read()) {
      head.append(*piece);
      if (piece->find('\n') != std::string_view::npos) break;
    }
  }
  for (const std::string_view mark : {std::string_view("\xFF\xFE"), std::string_view("\xFE\xFF")}) {
    if (head.starts_with(mark)) {
      return "looks like UTF-16 (byte-order mark " + hex_bytes(mark) + "): use --encoding UTF-16";
    }
  }
  if (first_line(head).find('\0') != std::string_view::npos) return kUtf16WithoutMark;
  for (const std::string_view encoding : kGuessedEncodings) {
    BytesInMemory line_bytes(first_line(head));
    std::u16string line;
    if (decode_all(line_bytes, std::string(encoding),
                   [&line](std::u16string_view piece) { line += piece; }) &&
        is_header(line)) {
      if (encoding == "Big5" && !decode_all(bytes, "Big5", [](std::u16string_view) {}) &&
          decode_all(bytes, std::string(kBig5Hkscs), [](std::u16string_view) {})) {
        return "looks like BIG5-HKSCS (its first line names the columns when read as Big5, and "
               "the whole file reads only as BIG5-HKSCS, Big5 with the Hong Kong characters): "
               "use --encoding BIG5-HKSCS";
      }
      const std::string name(encoding);
      return "looks like " + name + " (its first line names the columns when read as " + name +
             (encoding == "GB18030" ? ", which covers GBK and GB2312" : "") + "): use --encoding " +
             name;
    }
  }
  std::vector<std::string> readable;
  for (const std::string_view encoding : kGuessedEncodings) {
    if (decode_all(bytes, std::string(encoding), [](std::u16string_view) {})) {
      readable.emplace_back(encoding);
    }
  }
  if (!readable.empty()) {
    std::string list = readable.front();
    for (std::size_t i = 1; i < readable.size(); ++i) list += " and as " + readable[i];
    return "the file is not UTF-8, but reads without a fault as " + list +
           ": name the encoding it was saved in with --encoding";
  }
  return "the file is not UTF-8: name the encoding it was saved in with --encoding (GB18030, "
         "Big5, UTF-16, ...)";
}

}  // namespace

// An iconv conversion from one encoding to UTF-8.
class TextDecoder::Conversion {
 public:
  explicit Conversion(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Conversion() {
    if (is_open()) iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool is_open() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }

  struct Outcome {
    std::string text;                   // UTF-8 of every byte before the failure
    std::optional<std::size_t> failed;  // offset of the first byte that did not convert
    bool cut_short = false;             // the bytes end inside a character
  };
  Outcome convert(std::string_view bytes) {
    Outcome outcome;
    outcome.text.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write
    std::size_t in_left = bytes.size();
    std::size_t written = 0;
    for (;;) {
      char* out = outcome.text.data() + written;
      std::size_t out_left = outcome.text.size() - written;
      const std::size_t done = iconv(handle_, &in, &in_left, &out, &out_left);
      const int error = errno;
      written = outcome.text.size() - out_left;
      if (done != static_cast<std::size_t>(-1)) break;  // every byte converted
      if (error == E2BIG) {
        outcome.text.resize(outcome.text.size() * 2);
        continue;
      }
      outcome.failed = bytes.size() - in_left;
      outcome.cut_short = error == EINVAL;
      break;
    }
    outcome.text.resize(written);
    return outcome;
  }

 private:
  iconv_t handle_;
};

namespace {

// iconv's conversion of `input`, which in GB18030 goes on past each four-byte code of kGb18030FourByteCodes.
TextDecoder::Conversion::Outcome convert_reading_gb18030(TextDecoder::Conversion& conversion,
                                                          std::string_view input, bool gb18030) {
  TextDecoder::Conversion::Outcome whole = conversion.convert(input);
  std::size_t done = 0;  // bytes of `input` before the part converted last
  while (gb18030 && whole.failed && !whole.cut_short) {
    const std::string_view code = input.substr(done + *whole.failed, 4);
    const auto known = std::find_if(std::begin(kGb18030FourByteCodes),
                                    std::end(kGb18030FourByteCodes),
                                    [code](const FourByteCode& four) { return four.bytes == code; });
    if (known == std::end(kGb18030FourByteCodes)) {
      whole.failed = done + *whole.failed;
      break;
    }
    append_utf8(whole.text, std::u16string(1, known->unit));
    done += *whole.failed + 4;
    TextDecoder::Conversion::Outcome rest = conversion.convert(input.substr(done));
    whole.text += rest.text;
    whole.failed = rest.failed;
    whole.cut_short = rest.cut_short;
  }
  if (whole.failed && whole.cut_short) whole.failed = done + *whole.failed;
  return whole;
}

}  // namespace

bool is_utf8_name(std::string_view encoding) { return plain_name(encoding) == "UTF8"; }

bool is_utf16_name(std::string_view encoding) {
  const std::string name = plain_name(encoding);
  return name.starts_with("UTF16") || name == "UCS2";
}

bool is_known_encoding(const std::string& encoding) {
  if (is_utf8_name(encoding)) return true;
  const iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(handle);
  return true;
}

TextDecoder::TextDecoder(ByteSource& bytes, std::string encoding, HeaderTest is_header,
                         std::string source_name)
    : bytes_(&bytes),
      guess_(encoding.empty()),
      encoding_(is_utf8_name(encoding) ? "" : std::move(encoding)),
      is_header_(std::move(is_header)),
      source_name_(std::move(source_name)) {
  if (!encoding_.empty()) conversion_ = std::make_unique<Conversion>(encoding_);
  gb18030_ = plain_name(encoding_) == "GB18030";
}

TextDecoder::TextDecoder(TextDecoder&&) noexcept = default;
TextDecoder& TextDecoder::operator=(TextDecoder&&) noexcept = default;
TextDecoder::~TextDecoder() = default;

Result<bool> TextDecoder::read(std::u16string& text) {
  if (ended_) return false;
  if (!conversion_) return read_utf8(text);
  if (!conversion_->is_open()) {
    return Error{ErrorCode::InvalidInput, "--encoding: unknown encoding " + encoding_};
  }
  return read_converted(text);
}

// Decodes up to the last line feed of what has been read; the rest waits for its line's end.
Result<bool> TextDecoder::read_utf8(std::u16string& text) {
  for (;;) {
    Result<std::string_view> piece = bytes_->read();
    if (!piece) return std::move(piece).error();
    if (piece->empty()) {
      ended_ = true;
      if (pending_.empty()) return false;
      const std::string lines = std::exchange(pending_, {});
      if (Status decoded = decode_utf8_lines(lines, text); !decoded) {
        return std::move(decoded).error();
      }
      return true;
    }
    const std::size_t end = piece->rfind('\n');
    if (end == std::string_view::npos) {
      pending_.append(*piece);
      continue;
    }
    std::string_view lines = piece->substr(0, end + 1);
    if (!pending_.empty()) {
      pending_.append(lines);
      lines = pending_;
    }
    if (Status decoded = decode_utf8_lines(lines, text); !decoded) {
      return std::move(decoded).error();
    }
    pending_.assign(piece->substr(end + 1));
    return true;
  }
}

Status TextDecoder::decode_utf8_lines(std::string_view lines, std::u16string& text) {
  const std::size_t start = text.size();
  if (Status decoded = append_from_utf8(text, lines); !decoded) {
    return not_utf8(lines, decoded.error());
  }
  for (std::size_t at = lines.find('\n'); at != std::string_view::npos;
       at = lines.find('\n', at + 1)) {
    ++line_;
  }
  // UTF-16 without a byte-order mark can pass for UTF-8, with a NUL beside every ASCII letter.
  // The whole file is judged first, so that a fault further on is told with its guess.
  if (std::exchange(first_lines_, false) && guess_ &&
      first_line(lines).find('\0') != std::string_view::npos) {
    text.resize(start);
    std::u16string rest;
    for (;;) {
      Result<bool> more = read_utf8(rest);
      if (!more) return std::move(more).error();
      if (!*more) break;
      rest.clear();
    }
    return error(1, std::string("the line holds NUL bytes: ") + kUtf16WithoutMark);
  }
  return Done{};
}

// The line for the message: no UTF-8 sequence holds a line feed, so the fault lies in one.
Error TextDecoder::not_utf8(std::string_view lines, const Error& fault) {
  std::size_t line = line_;
  std::string reason = fault.message;
  for (std::string_view rest = lines;; ++line) {
    const std::size_t end = rest.find('\n');
    Result<std::u16string> decoded = from_utf8(rest.substr(0, end));
    if (!decoded) {
      reason = decoded.error().message + " of the line";
      break;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (guess_) reason += ": " + guess_encoding(*bytes_, is_header_);
  return error(line, reason);
}

// Converts what has been read; the bytes of a character cut by the piece's end wait for the rest.
Result<bool> TextDecoder::read_converted(std::u16string& text) {
  for (;;) {
    Result<std::string_view> piece = bytes_->read();
    if (!piece) return std::move(piece).error();
    if (piece->empty()) {
      ended_ = true;
      if (pending_.empty()) return false;
      return error(line_, "the file ends inside a character of " + encoding_);
    }
    std::string_view input = *piece;
    if (!pending_.empty()) {
      pending_.append(input);
      input = pending_;
    }
    Conversion::Outcome outcome = convert_reading_gb18030(*conversion_, input, gb18030_);
    line_ += static_cast<std::size_t>(std::count(outcome.text.begin(), outcome.text.end(), '\n'));
    if (outcome.failed && !outcome.cut_short) {
      const std::uint64_t at = decoded_ + *outcome.failed;
      std::string shown(input.substr(*outcome.failed, 4));
      while (shown.size() < 4) {
        Result<std::string_view> more = bytes_->read();
        if (!more || more->empty()) break;
        shown.append(more->substr(0, 4 - shown.size()));
      }
      std::string reason = "not valid " + encoding_ + " at byte " + std::to_string(at + 1) +
                           " of the file (" + hex_bytes(shown) + ")";
      if (plain_name(encoding_) == "BIG5" &&
          decode_all(*bytes_, std::string(kBig5Hkscs), [](std::u16string_view) {})) {
        reason += ": the file reads as BIG5-HKSCS (Big5 with the Hong Kong characters): use "
                  "--encoding BIG5-HKSCS";
      }
      return error(line_, reason);
    }
    const std::size_t used = outcome.failed.value_or(input.size());
    decoded_ += used;
    pending_ = std::string(input.substr(used));
    Result<std::u16string> decoded = from_utf8(outcome.text);
    if (!decoded) return error(1, "iconv gave invalid UTF-8 from " + encoding_);
    if (gb18030_) {
      std::replace(decoded->begin(), decoded->end(), kGb18030SwappedUse, kGb18030SwappedCharacter);
    }
    if (decoded->empty()) continue;
    text.append(*decoded);
    return true;
  }
}

Error TextDecoder::error(std::size_t line, const std::string& reason) const {
  return line_error(source_name_, line, reason);
}

}  // namespace velkaro::tools
