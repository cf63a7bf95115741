#include "tools/velkaro-dict/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace velkaro::tools {

namespace {

// The legacy encodings a spreadsheet on Chinese Windows saves in, tried for the guess.
constexpr std::string_view kGuessedEncodings[] = {"GB18030", "Big5"};

// Shared by two paths: guess_encoding, when UTF-8 decoding has failed, and decode_utf8_lines, when
// it succeeded but the first line holds NUL bytes.
constexpr const char* kUtf16WithoutMark =
    "looks like UTF-16 without a byte-order mark: use --encoding UTF-16LE (or UTF-16BE)";

bool is_utf8_name(std::string_view encoding) {
  std::string name;
  for (const char c : encoding) {
    if (c == '-' || c == '_') continue;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name == "UTF8";
}

// An iconv conversion from one encoding to UTF-8.
class Conversion {
 public:
  // iconv_open reports failure as the value -1 and not as null; is_open tests for it, and the
  // destructor closes only a handle that was opened.
  explicit Conversion(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Conversion() {
    if (is_open()) iconv_close(handle_);
  }
  // A copy would close the same handle a second time.
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool is_open() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // `cut_short` is set only together with `failed`; when `failed` is empty, all the input was
  // converted.
  struct Outcome {
    std::string text;                   // UTF-8 of every byte before the failure
    std::optional<std::size_t> failed;  // offset of the first byte that did not convert
    bool cut_short = false;             // the bytes end inside a character
  };
  Outcome convert(std::string_view bytes) {
    Outcome outcome;
    // A first estimate only: when the output does not fit, E2BIG doubles the buffer and the loop
    // goes on from where `in` and `written` stand.
    outcome.text.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write
    std::size_t in_left = bytes.size();
    std::size_t written = 0;
    for (;;) {
      char* out = outcome.text.data() + written;
      std::size_t out_left = outcome.text.size() - written;
      const std::size_t done = iconv(handle_, &in, &in_left, &out, &out_left);
      // errno is saved at once, before another call can change it.
      const int error = errno;
      written = outcome.text.size() - out_left;
      if (done != static_cast<std::size_t>(-1)) break;  // every byte converted
      if (error == E2BIG) {
        outcome.text.resize(outcome.text.size() * 2);
        continue;
      }
      // iconv moves `in` past what it converted, so what is left gives the offset: 10 bytes with 3
      // left failed at offset 7.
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

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    char buffer[4];
    // The step through unsigned char matters where char is signed: 0xFF would otherwise widen to
    // FFFFFFFF and not fit the buffer, which has room for two digits and the closing NUL. The
    // bytes FF FE give "FF FE".
    std::snprintf(buffer, sizeof buffer, "%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(byte)));
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

// Without a line feed, find gives npos and the whole of `bytes` is the line. A carriage return
// before the line feed stays in it.
std::string_view first_line(std::string_view bytes) { return bytes.substr(0, bytes.find('\n')); }

// Whether `bytes` convert from `encoding` without a fault; their UTF-16 then.
std::optional<std::u16string> decoded_as(std::string_view bytes, const std::string& encoding) {
  Conversion conversion(encoding);
  if (!conversion.is_open()) return std::nullopt;
  Conversion::Outcome outcome = conversion.convert(bytes);
  if (outcome.failed) return std::nullopt;
  Result<std::u16string> text = from_utf8(outcome.text);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// What a file that is not UTF-8 most likely is, and the option that reads it.
std::string guess_encoding(std::string_view bytes, const HeaderTest& is_header) {
  for (const std::string_view mark : {std::string_view("\xFF\xFE"), std::string_view("\xFE\xFF")}) {
    if (bytes.starts_with(mark)) {
      return "looks like UTF-16 (byte-order mark " + hex_bytes(mark) + "): use --encoding UTF-16";
    }
  }
  if (first_line(bytes).find('\0') != std::string_view::npos) return kUtf16WithoutMark;
  for (const std::string_view encoding : kGuessedEncodings) {
    const std::optional<std::u16string> line = decoded_as(first_line(bytes), std::string(encoding));
    if (line && is_header(*line)) {
      const std::string name(encoding);
      return "looks like " + name + " (its first line names the columns when read as " + name +
             (encoding == "GB18030" ? ", which covers GBK and GB2312" : "") + "): use --encoding " +
             name;
    }
  }
  std::vector<std::string> readable;
  for (const std::string_view encoding : kGuessedEncodings) {
    if (decoded_as(bytes, std::string(encoding))) readable.emplace_back(encoding);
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

Error error_at(std::string_view source_name, std::size_t line, const std::string& reason) {
  return Error{ErrorCode::InvalidInput,
               std::string(source_name) + ":" + std::to_string(line) + ": " + reason};
}

Result<std::u16string> decode_utf8(std::string_view bytes, bool guess, const HeaderTest& is_header,
                                   std::string_view source_name) {
  Result<std::u16string> text = from_utf8(bytes);
  if (text) {
    // UTF-16 without a byte-order mark can pass for UTF-8, with a NUL beside every ASCII letter.
    if (guess && first_line(bytes).find('\0') != std::string_view::npos) {
      return error_at(source_name, 1,
                      std::string("the line holds NUL bytes: ") + kUtf16WithoutMark);
    }
    return text;
  }
  // The line for the message: no UTF-8 sequence holds a line feed, so the fault lies in one.
  std::size_t line = 1;
  std::string reason = text.error().message;
  for (std::string_view rest = bytes;; ++line) {
    const std::size_t end = rest.find('\n');
    Result<std::u16string> decoded = from_utf8(rest.substr(0, end));
    if (!decoded) {
      reason = decoded.error().message + " of the line";
      break;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (guess) reason += ": " + guess_encoding(bytes, is_header);
  return error_at(source_name, line, reason);
}

}  // namespace

bool is_known_encoding(const std::string& encoding) {
  return is_utf8_name(encoding) || Conversion(encoding).is_open();
}

Result<std::u16string> decode_text(std::string_view bytes, const std::string& encoding,
                                   const HeaderTest& is_header, std::string_view source_name) {
  if (encoding.empty() || is_utf8_name(encoding)) {
    return decode_utf8(bytes, encoding.empty(), is_header, source_name);
  }
  Conversion conversion(encoding);
  if (!conversion.is_open()) {
    return Error{ErrorCode::InvalidInput, "--encoding: unknown encoding " + encoding};
  }
  Conversion::Outcome outcome = conversion.convert(bytes);
  if (outcome.failed) {
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(outcome.text.begin(), outcome.text.end(), '\n'));
    const std::size_t at = *outcome.failed;
    return error_at(source_name, line,
                    outcome.cut_short
                        ? "the file ends inside a character of " + encoding
                        : "not valid " + encoding + " at byte " + std::to_string(at + 1) +
                              " of the file (" + hex_bytes(bytes.substr(at, 4)) + ")");
  }
  Result<std::u16string> text = from_utf8(outcome.text);
  if (!text) return error_at(source_name, 1, "iconv gave invalid UTF-8 from " + encoding);
  return text;
}

}  // namespace velkaro::tools
