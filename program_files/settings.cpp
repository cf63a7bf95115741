// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/regular_file.h"
#include "base/utf8.h"

namespace velkaro::app {
namespace {

constexpr std::u16string_view kDictionarySection = u"dictionary";
constexpr std::u16string_view kUpdateSection = u"update";
constexpr std::u16string_view kPasswordKey = u"password";
constexpr std::u16string_view kPageKey = u"page";
constexpr std::u16string_view kSearchSection = u"search";
constexpr std::u16string_view kSimilarSoundsKey = u"similar_sounds";

bool is_space_or_tab(char16_t c) { return c == u' ' || c == u'\t'; }
bool starts_comment(char16_t c) { return c == u';' || c == u'#'; }

// Without the spaces and tabs at either end (and nothing else: U+3000 is part of a value).
std::u16string_view trimmed(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space_or_tab(text[begin])) ++begin;
  while (end > begin && is_space_or_tab(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool has_control_character(std::u16string_view line) {
  return std::any_of(line.begin(), line.end(),
                     [](char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7f; });
}

bool contains(std::u16string_view text, char16_t c) {
  return text.find(c) != std::u16string_view::npos;
}

// A line that begins with "[": the section it names.
struct Section {
  std::optional<std::u16string> name;  // none: text other than a comment follows the "]"
  bool closed = false;                 // false: the line has no "]"
};

Section parse_section(std::u16string_view line) {
  const std::size_t close = line.find(u']');
  if (close == std::u16string_view::npos) return {};
  const std::u16string_view rest = trimmed(line.substr(close + 1));
  if (!rest.empty() && !starts_comment(rest.front())) return {std::nullopt, true};
  return {std::u16string(trimmed(line.substr(1, close - 1))), true};
}

// A value as written after "=".
struct Value {
  std::u16string text;
  bool cut = false;  // unquoted, and a ";" ended it before the end of the line
};

// A value as written after "=", or the rule it breaks.
std::variant<Value, SettingsRule> parse_value(std::u16string_view text) {
  text = trimmed(text);
  if (text.empty() || text.front() != u'"') {
    const std::size_t comment = text.find(u';');
    const bool cut = comment != std::u16string_view::npos;
    const std::u16string_view value = trimmed(cut ? text.substr(0, comment) : text);
    if (contains(value, u'\\') || contains(value, u'"')) return SettingsRule::UnquotedPlain;
    return Value{std::u16string(value), cut};
  }
  std::u16string value;
  for (std::size_t at = 1; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c == u'"') {
      const std::u16string_view rest = trimmed(text.substr(at + 1));
      if (!rest.empty() && rest.front() != u';') return SettingsRule::NothingAfterQuote;
      return Value{value};
    }
    if (c == u'\\') {
      if (at + 1 == text.size() || (text[at + 1] != u'\\' && text[at + 1] != u'"')) {
        return SettingsRule::KnownEscape;
      }
      ++at;
    }
    value += text[at];
  }
  return SettingsRule::QuoteClosed;
}

class SettingsParser {
 public:
  explicit SettingsParser(Settings defaults) : settings_(std::move(defaults)) {}

  // Takes the file's lines one by one; the first line that breaks a rule ends the reading.
  std::variant<Settings, SettingsError> parse(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    int number = 0;
    while (!bytes.empty() || number == 0) {
      ++number;
      const std::size_t end = bytes.find('\n');
      std::string_view line = bytes.substr(0, end);
      bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (std::optional<SettingsError> broken = take_line(number, line)) return *std::move(broken);
    }
    if (page_line_ > 0 && !is_web_page(settings_.update_page)) {
      return SettingsError{SettingsRule::WebPage, page_line_, std::u16string(kUpdateSection),
                           std::u16string(kPageKey), 0, settings_.update_page};
    }
    return settings_;
  }

 private:
  SettingsError error(SettingsRule rule, int line, std::u16string key = {}) const {
    return SettingsError{rule, line, section_, std::move(key)};
  }

  std::optional<SettingsError> take_line(int number, std::string_view bytes) {
    Result<std::u16string> text = from_utf8(bytes);
    if (!text) return error(SettingsRule::Utf8, number);
    if (has_control_character(*text)) return error(SettingsRule::NoControlCharacters, number);

    const std::u16string_view line = trimmed(*text);
    if (line.empty() || starts_comment(line.front())) return std::nullopt;
    if (line.front() == u'[') {
      Section section = parse_section(line);
      if (!section.closed) return error(SettingsRule::SectionClosed, number);
      if (!section.name) return error(SettingsRule::LineForm, number);
      if (*section.name != kDictionarySection && *section.name != kUpdateSection &&
          *section.name != kSearchSection) {
        return error(SettingsRule::KnownSection, number, *section.name);
      }
      section_ = *std::move(section.name);
      return std::nullopt;
    }

    const std::size_t equals = line.find(u'=');
    const std::u16string key = equals == std::u16string_view::npos
                                   ? std::u16string()
                                   : std::u16string(trimmed(line.substr(0, equals)));
    if (key.empty()) return error(SettingsRule::LineForm, number);
    if (section_.empty()) return error(SettingsRule::KeyInSection, number, key);
    const bool password = section_ == kDictionarySection && key == kPasswordKey;
    const bool page = section_ == kUpdateSection && key == kPageKey;
    const bool sounds = section_ == kSearchSection && key == kSimilarSoundsKey;
    if (!password && !page && !sounds) return error(SettingsRule::KnownKey, number, key);
    int& key_line = password ? settings_.password_line : page ? page_line_ : sounds_line_;
    if (key_line > 0) {
      SettingsError twice = error(SettingsRule::KeyOnce, number, key);
      twice.first_line = key_line;
      return twice;
    }
    std::variant<Value, SettingsRule> value = parse_value(line.substr(equals + 1));
    if (const auto* rule = std::get_if<SettingsRule>(&value)) return error(*rule, number, key);
    key_line = number;
    Value& taken = std::get<Value>(value);
    if (password) {
      settings_.password = std::move(taken.text);
      settings_.password_cut = taken.cut;
    } else if (page) {
      settings_.update_page = std::move(taken.text);
    } else {
      Result<lookup::SimilarSounds> table = lookup::SimilarSounds::parse(taken.text);
      if (!table) {
        SettingsError broken = error(SettingsRule::SoundsTable, number, key);
        broken.table_problem = table.error().message;
        return broken;
      }
      settings_.similar_sounds = std::move(table).value();
    }
    return std::nullopt;
  }

  Settings settings_;
  std::u16string section_;
  int page_line_ = 0;
  int sounds_line_ = 0;
};

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_hex_digit(char16_t c) {
  return is_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool is_unreserved(char16_t c) {
  return is_ascii_letter(c) || is_digit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}
bool is_sub_delimiter(char16_t c) { return contains(u"!$&'()*+,;=", c); }

// Each "%" of `text` is followed by two hex digits.
bool percent_signs_encode(std::u16string_view text) {
  for (std::size_t at = text.find(u'%'); at != std::u16string_view::npos;
       at = text.find(u'%', at + 1)) {
    if (at + 2 >= text.size() || !is_hex_digit(text[at + 1]) || !is_hex_digit(text[at + 2])) {
      return false;
    }
  }
  return true;
}

bool is_user(std::u16string_view user) {
  return percent_signs_encode(user) &&
         std::all_of(user.begin(), user.end(), [](char16_t c) {
           return is_unreserved(c) || is_sub_delimiter(c) || c == u':' || c == u'%';
         });
}

// A host name: labels of letters, digits, "-" and "_", none empty but a last one after a final
// ".", none that begins or ends with "-", ASCII ones of at most 63 characters. Non-ASCII
// characters count as letters.
bool is_host_name(std::u16string_view host) {
  if (host.ends_with(u'.')) host.remove_suffix(1);
  if (host.empty()) return false;
  for (std::size_t begin = 0; begin <= host.size();) {
    std::size_t end = host.find(u'.', begin);
    if (end == std::u16string_view::npos) end = host.size();
    const std::u16string_view label = host.substr(begin, end - begin);
    if (label.empty() || label.front() == u'-' || label.back() == u'-') return false;
    bool ascii = true;
    for (const char16_t c : label) {
      if (!is_ascii_letter(c) && !is_digit(c) && c != u'-' && c != u'_' && c < 0x80) return false;
      ascii = ascii && c < 0x80;
    }
    if (ascii && label.size() > 63) return false;  // a name's label in DNS
    begin = end + 1;
  }
  return true;
}

// What is inside the brackets of a host: an IPv6 address (with a zone after "%25") or an
// "IPvFuture" literal: a small v, hex digits, ".", then unreserved and sub-delimiter characters
// and ":".
bool is_address_literal(std::u16string_view literal) {
  if (literal.starts_with(u'v')) {
    const std::size_t dot = literal.find(u'.');
    if (dot == std::u16string_view::npos || dot == 1 || dot + 1 == literal.size()) return false;
    const std::u16string_view version = literal.substr(1, dot - 1);
    const std::u16string_view rest = literal.substr(dot + 1);
    return std::all_of(version.begin(), version.end(), is_hex_digit) &&
           std::all_of(rest.begin(), rest.end(), [](char16_t c) {
             return is_unreserved(c) || is_sub_delimiter(c) || c == u':';
           });
  }
  const std::size_t zone = literal.find(u"%25");
  const std::u16string_view address = literal.substr(0, zone);
  if (zone != std::u16string_view::npos) {
    const std::u16string_view name = literal.substr(zone + 3);
    if (name.empty() || !percent_signs_encode(name) ||
        !std::all_of(name.begin(), name.end(),
                     [](char16_t c) { return is_unreserved(c) || c == u'%'; })) {
      return false;
    }
  }
  std::string ascii;
  for (const char16_t c : address) {
    if (!is_hex_digit(c) && c != u':' && c != u'.') return false;
    ascii += static_cast<char>(c);
  }
  in6_addr parsed{};
  return ::inet_pton(AF_INET6, ascii.c_str(), &parsed) == 1;
}

bool is_port(std::u16string_view port) {
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return false;
  std::uint32_t number = 0;
  for (const char16_t c : port) number = number * 10 + static_cast<std::uint32_t>(c - u'0');
  return number <= 65535;
}

bool is_allowed_in_path(char16_t c) {
  return c > 0x20 && c != 0x7f && !contains(u"\"<>\\^`{|}", c);
}

bool ascii_equal_ignoring_case(std::u16string_view text, std::u16string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char16_t a, char16_t b) {
           return (a >= u'A' && a <= u'Z' ? static_cast<char16_t>(a + (u'a' - u'A')) : a) == b;
         });
}

}  // namespace

bool is_web_page(std::u16string_view address) {
  const std::size_t colon = address.find(u':');
  if (colon == std::u16string_view::npos) return false;
  const std::u16string_view scheme = address.substr(0, colon);
  if (!ascii_equal_ignoring_case(scheme, u"http") && !ascii_equal_ignoring_case(scheme, u"https")) {
    return false;
  }
  std::u16string_view rest = address.substr(colon + 1);
  if (!rest.starts_with(u"//")) return false;
  rest.remove_prefix(2);
  const std::size_t authority_end = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, authority_end);
  const std::u16string_view path = authority_end == std::u16string_view::npos
                                       ? std::u16string_view()
                                       : rest.substr(authority_end);
  if (!std::all_of(path.begin(), path.end(), is_allowed_in_path) || !percent_signs_encode(path)) {
    return false;
  }

  if (const std::size_t at = authority.find(u'@'); at != std::u16string_view::npos) {
    if (!is_user(authority.substr(0, at))) return false;
    authority.remove_prefix(at + 1);
  }
  std::u16string_view host = authority;
  std::u16string_view port;
  if (authority.starts_with(u'[')) {
    const std::size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::u16string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != u':') return false;
    if (!after.empty()) port = after.substr(1);
    if (!is_address_literal(host.substr(1, host.size() - 2))) return false;
  } else {
    const std::size_t port_colon = authority.find(u':');
    if (port_colon != std::u16string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    if (!is_host_name(host)) return false;
  }
  return is_port(port);
}

std::variant<Settings, SettingsError> read_settings(const std::filesystem::path& path) {
  Settings defaults{std::u16string(kDefaultPassword)};
  Result<RegularFile> file = RegularFile::open(path);
  const auto unreadable = [](Error why) {
    SettingsError error{SettingsRule::Readable};
    error.file_error = std::move(why);
    return error;
  };
  if (!file && file.error().code == ErrorCode::FileMissing) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return defaults;
    return unreadable(Error{ErrorCode::FileMissing,
                            path.string() + ": a symbolic link to \"" +
                                std::filesystem::read_symlink(path, error).string() +
                                "\", where there is no file"});
  }
  if (!file) return unreadable(std::move(file).error());
  Result<std::vector<std::uint8_t>> bytes = file->read_start(kMaxSettingsFileSize + 1);
  if (!bytes) return unreadable(std::move(bytes).error());
  if (bytes->size() > kMaxSettingsFileSize) return SettingsError{SettingsRule::Small};
  defaults.file_found = true;
  return SettingsParser(std::move(defaults))
      .parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace velkaro::app
