// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settings files that break one rule each: what the parser reports and what the program's
// message of them names.

#include <cstddef>
#include <string>

#include "program_files/settings.h"

namespace velkaro::app::testing {

// The bytes of a string literal, NULs included.
template <std::size_t size>
std::string bytes(const char (&literal)[size]) {
  return std::string(literal, size - 1);
}

struct BadCase {
  const char* name;
  std::string file;
  SettingsRule rule;
  int line;
  std::u16string key;  // the key or section the message names
};

// Every value below that could be a password is "secret"; no message may show it.
inline const BadCase kBad[] = {
    {"unclosed section", "[dictionary\npassword = secret\n", SettingsRule::SectionClosed, 1, {}},
    {"text after a section", "[dictionary] secret\n", SettingsRule::LineForm, 1, {}},
    {"no =", "[dictionary]\nsecret\n", SettingsRule::LineForm, 2, {}},
    {"no key", "[dictionary]\n = secret\n", SettingsRule::LineForm, 2, {}},
    {"unknown section", "[dictionry]\npassword = secret\n", SettingsRule::KnownSection, 1,
     u"dictionry"},
    {"key before any section", "password = secret\n", SettingsRule::KeyInSection, 1, u"password"},
    {"misspelt key", "\n[dictionary]\npasword = secret\n", SettingsRule::KnownKey, 3, u"pasword"},
    {"key of the other section", "[update]\npassword = secret\n", SettingsRule::KnownKey, 2,
     u"password"},
    {"upper-case key", "[dictionary]\nPassword = secret\n", SettingsRule::KnownKey, 2,
     u"Password"},
    {"key twice", "[dictionary]\npassword = a\n[update]\n[dictionary]\npassword = secret\n",
     SettingsRule::KeyOnce, 5, u"password"},
    {"unquoted backslash", "[dictionary]\npassword = sec\\ret\n", SettingsRule::UnquotedPlain, 2,
     u"password"},
    {"unquoted quote", "[dictionary]\npassword = sec\"ret\n", SettingsRule::UnquotedPlain, 2,
     u"password"},
    {"unclosed quote", "[dictionary]\npassword = \"secret\n", SettingsRule::QuoteClosed, 2,
     u"password"},
    {"escaped closing quote", "[dictionary]\npassword = \"secret\\\"\n", SettingsRule::QuoteClosed,
     2, u"password"},
    {"text after the quotes", "[dictionary]\npassword = \"sec\"ret\n",
     SettingsRule::NothingAfterQuote, 2, u"password"},
    {"unknown escape", "[dictionary]\npassword = \"sec\\ret\"\n", SettingsRule::KnownEscape, 2,
     u"password"},
    {"backslash at the end in quotes", "[dictionary]\npassword = \"secret\\", SettingsRule::KnownEscape,
     2, u"password"},
    {"invalid byte", "[dictionary]\n\npassword = secret\xff\n", SettingsRule::Utf8, 3, {}},
    {"lone continuation byte", "[dictionary]\npassword = \x80secret\n", SettingsRule::Utf8, 2, {}},
    {"cut sequence", "[dictionary]\npassword = secret\xe4\xb8\n", SettingsRule::Utf8, 2, {}},
    {"overlong form", "[dictionary]\npassword = \xc0\xafsecret\n", SettingsRule::Utf8, 2, {}},
    {"encoded surrogate", "[dictionary]\npassword = \xed\xa0\x80secret\n", SettingsRule::Utf8, 2, {}},
    {"random bytes", bytes("\x9c\x01\xfe\x7f\x00secret\x8a"), SettingsRule::Utf8, 1, {}},
    {"NUL", bytes("[dictionary]\npassword = sec\0ret\n"), SettingsRule::NoControlCharacters,
     2, {}},
    {"lone CR", "[dictionary]\rpassword = secret\n", SettingsRule::NoControlCharacters, 1, {}},
    {"not a web address", "[update]\npage = ftp://example.org/\n", SettingsRule::WebPage, 2,
     u"page"},
    {"no host", "[update]\n\npage = https://\n", SettingsRule::WebPage, 3, u"page"},
    {"no similar-sounds table", "[search]\nsimilar_sounds = ^n 7l\n", SettingsRule::SoundsTable, 2,
     u"similar_sounds"},
    {"similar sounds twice", "[search]\nsimilar_sounds =\nsimilar_sounds = ^n ^l\n",
     SettingsRule::KeyOnce, 3, u"similar_sounds"},
    {"too large", std::string(kMaxSettingsFileSize - 5, ';') + "\nsecret\n", SettingsRule::Small, 0,
     {}},
};

}  // namespace velkaro::app::testing
