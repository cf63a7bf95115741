// The settings file velkaro.ini: defaults, values, and files that must be refused.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/settings.h"

namespace velkaro::app {
namespace {

struct Case {
  const char* name;
  std::optional<std::string> file;  // nullopt: no settings file
  std::u16string password;
  QString page;
};

const Case kGood[] = {
    {"no file", std::nullopt, u"fendaqor", QStringLiteral("https://velkaro.org/download/")},
    {"empty file", "", u"fendaqor", QStringLiteral("https://velkaro.org/download/")},
    {"password", "[dictionary]\npassword = 密码 two\n", u"密码 two",
     QStringLiteral("https://velkaro.org/download/")},
    {"quoted comma and semicolon", "[dictionary]\npassword = \"a,b;c\"\n", u"a,b;c",
     QStringLiteral("https://velkaro.org/download/")},
    {"empty password", "[dictionary]\npassword =\n", u"",
     QStringLiteral("https://velkaro.org/download/")},
    {"page and comment", "; mirror\n[update]\npage = http://mirror.example/v/\n", u"fendaqor",
     QStringLiteral("http://mirror.example/v/")},
};

struct BadCase {
  const char* name;
  std::string file;
  const char* message_part;
};

const BadCase kBad[] = {
    {"unclosed section", "[dictionary\npassword = x\n", "not a valid INI file"},
    {"unquoted comma", "[dictionary]\npassword = top,secret\n", "double quotes"},
    {"typed value", "[dictionary]\npassword = @ByteArray(secret)\n", "not a plain text"},
    {"not a web address", "[update]\npage = file:///etc/passwd\n", "not an http or https"},
    {"no host", "[update]\npage = https://\n", "not an http or https"},
};

class SettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path folder_with(const std::optional<std::string>& contents) {
    const std::filesystem::path folder = to_path(directory_.path());
    if (contents) std::ofstream(settings_path(folder), std::ios::binary) << *contents;
    return folder;
  }
  QTemporaryDir directory_;
};

TEST_F(SettingsTest, ReadsValuesOrDefaults) {
  for (const Case& c : kGood) {
    SCOPED_TRACE(c.name);
    QTemporaryDir fresh;
    directory_.swap(fresh);
    const Result<Settings> settings = read_settings(folder_with(c.file));
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_TRUE(settings->password == c.password);
    EXPECT_EQ(settings->update_page.toString(), c.page);
  }
}

TEST_F(SettingsTest, RefusesAFileThatIsNotRightNamingIt) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.name);
    QTemporaryDir fresh;
    directory_.swap(fresh);
    const std::filesystem::path folder = folder_with(c.file);
    const Result<Settings> settings = read_settings(folder);
    ASSERT_FALSE(settings);
    const std::string& message = settings.error().message;
    EXPECT_NE(message.find(settings_path(folder).string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace velkaro::app
