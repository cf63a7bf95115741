// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file velkaro.ini: defaults, the one way to write any password, and every line
// or file that must be refused, named by its line and never showing the password.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "app/application.h"
#include "app/messages.h"
#include "program_files/settings.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

using Read = std::variant<Settings, SettingsError>;

// A fresh program folder, with velkaro.ini holding `contents` (none for nullopt).
class SettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path folder_with(const std::optional<std::string>& contents) {
    directory_ = std::make_unique<QTemporaryDir>();
    const std::filesystem::path folder = to_path(directory_->path());
    if (contents) std::ofstream(settings_path(folder), std::ios::binary) << *contents;
    return folder;
  }
  Read read(const std::optional<std::string>& contents) {
    return read_settings(settings_path(folder_with(contents)));
  }
  std::unique_ptr<QTemporaryDir> directory_;
};

const std::u16string kDefault = kDefaultPassword;
const QString kPage = QStringLiteral("https://velkaro.org/download/");

struct GoodCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no settings file
  std::u16string password;
  QString page;
  int password_line;
};

const GoodCase kGood[] = {
    {"no file", std::nullopt, kDefault, kPage, 0},
    {"empty file", "", kDefault, kPage, 0},
    {"the README's file",
     "[dictionary]\n; the database password of data/字库.mdb\npassword = fendaqor\n\n[update]\n"
     "; the web page\npage = https://velkaro.org/download/\n",
     u"fendaqor", kPage, 3},
    {"inner space and CJK", "[dictionary]\npassword = 密码 two\n", u"密码 two", kPage, 2},
    {"quoted comma and semicolon", "[dictionary]\npassword = \"a,b;c\"\n", u"a,b;c", kPage, 2},
    {"unquoted comma and equals", "[dictionary]\npassword = top,se=cret\n", u"top,se=cret", kPage, 2},
    {"no spaces around =", "[dictionary]\npassword=字库的数据库密码\n", u"字库的数据库密码", kPage, 2},
    {"empty", "[dictionary]\npassword =\n", u"", kPage, 2},
    {"empty in quotes", "[dictionary]\npassword = \"\"\n", u"", kPage, 2},
    {"comment after a value", "[dictionary]\npassword = abc ; not this\n", u"abc", kPage, 2},
    {"comment after quotes", "[dictionary]\npassword = \"a;b\"  ; note\n", u"a;b", kPage, 2},
    {"hash inside a value", "[dictionary]\npassword = a#b\n", u"a#b", kPage, 2},
    {"at sign kept", "[dictionary]\npassword = @ByteArray(x)\n", u"@ByteArray(x)", kPage, 2},
    {"ideographic space kept", "[dictionary]\npassword = 密\u3000\n", u"密\u3000", kPage, 2},
    {"tab inside quotes", "[dictionary]\npassword = \"a\tb\"\n", u"a\tb", kPage, 2},
    {"CR LF, byte-order mark, indented lines",
     "\xEF\xBB\xBF  [dictionary]\r\n\tpassword = abc\r\n", u"abc", kPage, 2},
    {"section given twice", "[dictionary]\n[update]\npage = http://a.example/\n[dictionary]\n"
     "password = x\n", u"x", QStringLiteral("http://a.example/"), 5},
    {"page and # comment", "# mirror\n[update]\npage = http://mirror.example/v/\n", kDefault,
     QStringLiteral("http://mirror.example/v/"), 0},
    {"last line without a line feed", "[dictionary]\npassword = end", u"end", kPage, 2},
};

TEST_F(SettingsTest, ReadsValuesOrDefaults) {
  for (const GoodCase& c : kGood) {
    SCOPED_TRACE(c.name);
    const Read settings = read(c.file);
    ASSERT_TRUE(std::holds_alternative<Settings>(settings))
        << static_cast<int>(std::get<SettingsError>(settings).rule);
    const Settings& got = std::get<Settings>(settings);
    EXPECT_TRUE(got.password == c.password) << QString::fromStdU16String(got.password);
    EXPECT_EQ(got.update_page.toString(), c.page);
    EXPECT_EQ(got.file_found, c.file.has_value());
    EXPECT_EQ(got.password_line, c.password_line);
  }
}

TEST_F(SettingsTest, TheSimilarSoundsOfTheSearchSectionReplaceTheStandardTable) {
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::u16string syllable;
    std::u16string folded;
  } cases[] = {
      {"no file: the standard table", std::nullopt, u"LEI", u"NEI"},
      {"a table of its own", "[search]\nsimilar_sounds = ^z ^j, ^c ^q\n", u"JI", u"ZI"},
      {"its own table only", "[search]\nsimilar_sounds = ^z ^j\n", u"LEI", u"LEI"},
      {"empty: no similar sounds", "[search]\nsimilar_sounds =\n", u"LEI", u"LEI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read settings = read(c.file);
    ASSERT_TRUE(std::holds_alternative<Settings>(settings))
        << static_cast<int>(std::get<SettingsError>(settings).rule);
    EXPECT_TRUE(std::get<Settings>(settings).similar_sounds.folded(c.syllable) == c.folded);
  }
}

// The README's one way to write any password: in double quotes, \ as \\ and " as \".
std::string written_in_quotes(const std::u16string& password) {
  std::string out = "\"";
  for (const char c : QString::fromStdU16String(password).toStdString()) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST_F(SettingsTest, EveryPasswordRoundTripsInDoubleQuotes) {
  const std::u16string passwords[] = {
      u"a\\b",   u"\"",         u"\\",      u"\\\"",         u"a\\\\b",  u";",     u",",
      u"=",      u" lead",      u"trail ",  u"  both  ",     u"\t",      u"密码",  u"𠀋𪚥",
      u"#hash",  u";comment",   u"[x]",     u"a;b,c=d\"e\\f", u"\"\"",   u"@@x",   u"=\"=",
  };
  for (const std::u16string& password : passwords) {
    const std::string line = "password = " + written_in_quotes(password);
    SCOPED_TRACE(line);
    const Read settings = read("[dictionary]\n" + line + "\n");
    ASSERT_TRUE(std::holds_alternative<Settings>(settings))
        << static_cast<int>(std::get<SettingsError>(settings).rule);
    EXPECT_TRUE(std::get<Settings>(settings).password == password);
  }
}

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
  QString key;  // the key or section the message names
};

// Every value below that could be a password is "secret"; no message may show it.
const BadCase kBad[] = {
    {"unclosed section", "[dictionary\npassword = secret\n", SettingsRule::SectionClosed, 1, {}},
    {"text after a section", "[dictionary] secret\n", SettingsRule::LineForm, 1, {}},
    {"no =", "[dictionary]\nsecret\n", SettingsRule::LineForm, 2, {}},
    {"no key", "[dictionary]\n = secret\n", SettingsRule::LineForm, 2, {}},
    {"unknown section", "[dictionry]\npassword = secret\n", SettingsRule::KnownSection, 1,
     QStringLiteral("dictionry")},
    {"key before any section", "password = secret\n", SettingsRule::KeyInSection, 1,
     QStringLiteral("password")},
    {"misspelt key", "\n[dictionary]\npasword = secret\n", SettingsRule::KnownKey, 3,
     QStringLiteral("pasword")},
    {"key of the other section", "[update]\npassword = secret\n", SettingsRule::KnownKey, 2,
     QStringLiteral("password")},
    {"upper-case key", "[dictionary]\nPassword = secret\n", SettingsRule::KnownKey, 2,
     QStringLiteral("Password")},
    {"key twice", "[dictionary]\npassword = a\n[update]\n[dictionary]\npassword = secret\n",
     SettingsRule::KeyOnce, 5, QStringLiteral("password")},
    {"unquoted backslash", "[dictionary]\npassword = sec\\ret\n", SettingsRule::UnquotedPlain, 2,
     QStringLiteral("password")},
    {"unquoted quote", "[dictionary]\npassword = sec\"ret\n", SettingsRule::UnquotedPlain, 2,
     QStringLiteral("password")},
    {"unclosed quote", "[dictionary]\npassword = \"secret\n", SettingsRule::QuoteClosed, 2,
     QStringLiteral("password")},
    {"escaped closing quote", "[dictionary]\npassword = \"secret\\\"\n", SettingsRule::QuoteClosed,
     2, QStringLiteral("password")},
    {"text after the quotes", "[dictionary]\npassword = \"sec\"ret\n",
     SettingsRule::NothingAfterQuote, 2, QStringLiteral("password")},
    {"unknown escape", "[dictionary]\npassword = \"sec\\ret\"\n", SettingsRule::KnownEscape, 2,
     QStringLiteral("password")},
    {"backslash at the end in quotes", "[dictionary]\npassword = \"secret\\", SettingsRule::KnownEscape,
     2, QStringLiteral("password")},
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
     QStringLiteral("page")},
    {"no host", "[update]\n\npage = https://\n", SettingsRule::WebPage, 3, QStringLiteral("page")},
    {"no similar-sounds table", "[search]\nsimilar_sounds = ^n 7l\n", SettingsRule::SoundsTable, 2,
     QStringLiteral("similar_sounds")},
    {"similar sounds twice", "[search]\nsimilar_sounds =\nsimilar_sounds = ^n ^l\n",
     SettingsRule::KeyOnce, 3, QStringLiteral("similar_sounds")},
    {"too large", std::string(kMaxSettingsFileSize - 5, ';') + "\nsecret\n", SettingsRule::Small, 0,
     {}},
};

TEST_F(SettingsTest, RefusesEachBrokenRuleNamingTheLineButNeverThePassword) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = folder_with(c.file);
    const Read settings = read_settings(settings_path(folder));
    ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
    const SettingsError& error = std::get<SettingsError>(settings);
    EXPECT_EQ(error.rule, c.rule);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.key, c.key);

    const StartMessage message = settings_message(Places(folder, testing::no_user_folders), settings_path(folder), error);
    EXPECT_EQ(message.file, display_path(settings_path(folder)));
    EXPECT_TRUE(message.detail.contains(display_path(settings_path(folder)))) << message.detail;
    if (c.line > 0) {
      EXPECT_TRUE(message.advice.contains(QStringLiteral("第 %1 行").arg(c.line))) << message.advice;
      EXPECT_TRUE(message.detail.contains(QStringLiteral("line %1").arg(c.line))) << message.detail;
    }
    if (!c.key.isEmpty()) {
      EXPECT_TRUE(message.advice.contains(c.key)) << message.advice;
    }
    EXPECT_FALSE(message.text().contains(QStringLiteral("secret"))) << message.text();
  }
}

TEST_F(SettingsTest, RefusesAnythingButARegularFileWithoutBlocking) {
  const std::filesystem::path folder = folder_with(std::nullopt);
  const std::filesystem::path file = settings_path(folder);

  std::filesystem::create_directory(file);
  Read settings = read_settings(settings_path(folder));
  ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
  EXPECT_EQ(std::get<SettingsError>(settings).rule, SettingsRule::Readable);
  EXPECT_EQ(std::get<SettingsError>(settings).file_error.code, ErrorCode::IsFolder);
  std::filesystem::remove(file);

  testing::make_fifo(file);
  EXPECT_TRUE(testing::returns_without_a_writer(file, [&] { settings = read_settings(settings_path(folder)); }))
      << "reading velkaro.ini waited for a writer of the FIFO";
  ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
  const SettingsError& error = std::get<SettingsError>(settings);
  EXPECT_EQ(error.file_error.code, ErrorCode::NotRegularFile);
  const StartMessage message = settings_message(Places(folder, testing::no_user_folders), file, error);
  EXPECT_TRUE(message.detail.contains(display_path(file))) << message.detail;
  EXPECT_TRUE(message.advice.contains(QStringLiteral("不是普通文件"))) << message.advice;
}

TEST_F(SettingsTest, ALinkThatLeadsNowhereIsRefusedNotTakenForNoFile) {
  const std::filesystem::path folder = folder_with(std::nullopt);
  const std::filesystem::path file = settings_path(folder);
  std::filesystem::create_symlink(folder / "gone.ini", file);
  const Read settings = read_settings(file);
  ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
  const SettingsError& error = std::get<SettingsError>(settings);
  EXPECT_EQ(error.rule, SettingsRule::Readable);
  EXPECT_EQ(error.file_error.code, ErrorCode::FileMissing);
  EXPECT_NE(error.file_error.message.find((folder / "gone.ini").string()), std::string::npos)
      << error.file_error.message;
}

TEST_F(SettingsTest, KnowsWhenAnUnquotedSemicolonEndedThePassword) {
  const struct {
    const char* file;
    bool cut;
  } cases[] = {
      {"[dictionary]\npassword = ab;cd\n", true},
      {"[dictionary]\npassword = abc ; a comment\n", true},
      {"[dictionary]\npassword = \"ab;cd\"\n", false},
      {"[dictionary]\npassword = abcd\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Read settings = read(std::string(c.file));
    ASSERT_TRUE(std::holds_alternative<Settings>(settings));
    EXPECT_EQ(std::get<Settings>(settings).password_cut, c.cut);
  }
}

}  // namespace
}  // namespace velkaro::app
