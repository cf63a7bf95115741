// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's settings, from an optional file velkaro.ini (the user's own, else the one
// beside the program: see program_files/places.h):
//
//   [dictionary]
//   password = fendaqor                         ; the dictionary file's database password
//   [update]
//   page = https://velkaro.org/download/        ; the page that offers newer versions
//   [search]
//   similar_sounds = ^ ^ng, ^n ^l, t$ k$        ; the find window's similar sounds
//
// similar_sounds is a table in the form of lookup/similar_sounds.h, its sets separated by ","
// (empty: no similar sounds); without it the search uses data/similar_sounds.txt.
//
// A missing file or key means the default. The file is UTF-8 text of at most 64 KiB; each line
// is empty, a comment (first character ; or #), a [section] or a key = value, and only the
// sections and keys above are known. A value is either
//   - unquoted: the text after "=" up to the end of the line or a ";" (which starts a comment),
//     without the spaces and tabs at either end; it holds no \ and no ", or
//   - in double quotes: every character stands for itself, except \\ (one \) and \" (one ");
//     after the closing quote only spaces, tabs and a ; comment may follow.
// Anything else stops the start with a message naming the line and the rule it breaks; no
// message ever shows the password.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "lookup/similar_sounds.h"

namespace velkaro::app {

inline constexpr char16_t kDefaultPassword[] = u"fendaqor";
inline constexpr char16_t kDefaultUpdatePage[] = u"https://velkaro.org/download/";
inline constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

struct Settings {
  std::u16string password;  // never shown, printed or logged
  std::u16string update_page = kDefaultUpdatePage;  // an http or https address, as written
  // Where the password came from, so that a message about it points at what exists.
  bool file_found = false;  // the settings file exists (and was read)
  int password_line = 0;    // the line of velkaro.ini that sets it; 0: the default
  bool password_cut = false;  // its value is unquoted and a ";" on the line ended it
  lookup::SimilarSounds similar_sounds = lookup::SimilarSounds::standard();
};

// The rule of velkaro.ini that a file breaks.
enum class SettingsRule {
  Readable,              // the file cannot be read at all: see SettingsError::file_error
  Small,                 // more than kMaxSettingsFileSize bytes
  Utf8,                  // a line that is not valid UTF-8
  NoControlCharacters,   // a control character other than the tab (a lone CR, a NUL, ...)
  LineForm,              // neither empty, a comment, a [section] nor key = value
  SectionClosed,         // "[" without "]"
  KnownSection,          // a section other than [dictionary], [update] and [search]
  KeyInSection,          // a key = value before the first section
  KnownKey,              // a key that its section does not have
  KeyOnce,               // a key set a second time
  UnquotedPlain,         // \ or " in a value without double quotes
  QuoteClosed,           // an opening " without its closing one
  NothingAfterQuote,     // text after the closing "
  KnownEscape,           // \ followed by neither \ nor " inside double quotes
  WebPage,               // [update] page that is not an http or https address
  SoundsTable,           // [search] similar_sounds that is no similar-sounds table
};

// Why velkaro.ini cannot be used. Holds nothing of the password's value.
struct SettingsError {
  SettingsRule rule;
  int line = 0;         // the line that breaks the rule, from 1; 0: the whole file
  std::u16string section{};  // the section the line is in, as written ("" before the first)
  std::u16string key{};      // the key or section name that the line names, as written
  int first_line = 0;        // KeyOnce: the line that set the key first
  std::u16string page{};     // WebPage: the address as written
  std::string table_problem{};  // SoundsTable: what is wrong with the table
  Error file_error{};   // Readable: why the file cannot be read
};

// An http or https address with a host, the only kind of update page that is opened: the scheme
// in any letter case, "//", an optional user@, the host (dot-separated labels of letters, digits,
// "-" and "_", any non-ASCII character counting as a letter; or an IPv6 or "v…" literal in
// brackets), an optional port up to 65535, then a path, query and fragment without spaces,
// control characters, any of "<>\^`{|} or a "%" not followed by two hex digits.
bool is_web_page(std::u16string_view address);

// Reads the settings file `file`, or gives the defaults when there is none. Anything in its
// place but a regular file is refused without being opened for reading; a symbolic link that
// leads nowhere is refused too (FileMissing), never taken for no file.
std::variant<Settings, SettingsError> read_settings(const std::filesystem::path& file);

}  // namespace velkaro::app
