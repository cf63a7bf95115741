// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file velkaro.ini: defaults, the one way to write any password, every line or file
// that must be refused, named by its line, and the update page's check.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/utf8.h"
#include "program_files/places.h"
#include "program_files/settings.h"
#include "tests/program_files/broken_settings.h"
#include "tests/support/fifo.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::app {
namespace {

using Read = std::variant<Settings, SettingsError>;

// A fresh program folder, with velkaro.ini holding `contents` (none for nullopt).
class SettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path folder_with(const std::optional<std::string>& contents) {
    directory_ = std::make_unique<velkaro::testing::TemporaryFolder>("settings");
    const std::filesystem::path folder = directory_->path();
    if (contents) std::ofstream(settings_path(folder), std::ios::binary) << *contents;
    return folder;
  }
  Read read(const std::optional<std::string>& contents) {
    return read_settings(settings_path(folder_with(contents)));
  }
  std::unique_ptr<velkaro::testing::TemporaryFolder> directory_;
};

const std::u16string kDefault = kDefaultPassword;
const std::u16string kPage = u"https://velkaro.org/download/";

struct GoodCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no settings file
  std::u16string password;
  std::u16string page;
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
     "password = x\n", u"x", u"http://a.example/", 5},
    {"page and # comment", "# mirror\n[update]\npage = http://mirror.example/v/\n", kDefault,
     u"http://mirror.example/v/", 0},
    {"last line without a line feed", "[dictionary]\npassword = end", u"end", kPage, 2},
};

TEST_F(SettingsTest, ReadsValuesOrDefaults) {
  for (const GoodCase& c : kGood) {
    SCOPED_TRACE(c.name);
    const Read settings = read(c.file);
    ASSERT_TRUE(std::holds_alternative<Settings>(settings))
        << static_cast<int>(std::get<SettingsError>(settings).rule);
    const Settings& got = std::get<Settings>(settings);
    EXPECT_TRUE(got.password == c.password) << to_utf8(got.password);
    EXPECT_EQ(to_utf8(got.update_page), to_utf8(c.page));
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
  for (const char c : to_utf8(password)) {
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

// What the program's message says of each of these files: tests/app/settings_message_test.cpp.
TEST_F(SettingsTest, RefusesEachBrokenRuleNamingTheLine) {
  for (const testing::BadCase& c : testing::kBad) {
    SCOPED_TRACE(c.name);
    const Read settings = read(c.file);
    ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
    const SettingsError& error = std::get<SettingsError>(settings);
    EXPECT_EQ(error.rule, c.rule);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(to_utf8(error.key), to_utf8(c.key));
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

  velkaro::testing::make_fifo(file);
  EXPECT_TRUE(velkaro::testing::returns_without_a_writer(file, [&] {
    settings = read_settings(settings_path(folder));
  })) << "reading velkaro.ini waited for a writer of the FIFO";
  ASSERT_TRUE(std::holds_alternative<SettingsError>(settings));
  EXPECT_EQ(std::get<SettingsError>(settings).file_error.code, ErrorCode::NotRegularFile);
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

TEST(UpdatePageTest, OnlyHttpAndHttpsAddressesWithAHostAreWebPages) {
  const struct {
    const char16_t* address;
    bool web_page;
  } cases[] = {
      {u"https://velkaro.org/download/", true},
      {u"http://example.org/velkaro?v=3.1&lang=zh", true},
      {u"HTTPS://example.org/", true},
      {u"http://example.org", true},
      {u"http://example.org?x#y", true},
      {u"https://user:pw@example.org:8080/a%20b/[c]#f#g", true},
      {u"https://example.org:/x", true},
      {u"https://[::1]:8080/", true},
      {u"https://[fe80::1%25eth0]/", true},
      {u"https://[v1.x]/", true},
      {u"https://例子.测试/路径", true},
      {u"https://exa_mple.org./", true},
      {u"", false},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"ftp://example.org/velkaro", false},
      {u"http+s://example.org/", false},
      {u"https:example.org", false},
      {u"https://", false},
      {u"https:///download", false},
      {u"; rm -rf ~", false},
      {u" https://example.org/", false},
      {u"https://example.org/a b", false},
      {u"https://example.org/a%2", false},
      {u"https://example.org/a<b>\\", false},
      {u"https://example.org:65536/", false},
      {u"https://example.org:80a/", false},
      {u"https://a@b@example.org/", false},
      {u"https://[zz::1]/", false},
      {u"https://[::1/", false},
      {u"https://exa mple.org/", false},
      {u"https://exa!mple.org/", false},
      {u"https://exa%41mple.org/", false},
      {u"https://-example.org/", false},
      {u"https://example..org/", false},
      {u"https://a234567890123456789012345678901234567890123456789012345678901234.org/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.address));
    EXPECT_EQ(is_web_page(c.address), c.web_page);
  }
}

}  // namespace
}  // namespace velkaro::app
