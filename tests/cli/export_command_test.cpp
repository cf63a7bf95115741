// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict export, run as a program on files made by the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jet/writer.h"
#include "tests/support/temporary_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

class ExportCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TemporaryFolder>("export-command");
    directory_ = folder_->path();
    // The five fields out of their usual order, with another column between them.
    const jet::TableLayout dictionary = {u"表1",
                                       {{u"拼音", jet::ColumnType::Text},
                                        {u"字形", jet::ColumnType::Text},
                                        {u"编号", jet::ColumnType::Text},
                                        {u"形音义", jet::ColumnType::Memo},
                                        {u"例", jet::ColumnType::Memo},
                                        {u"相关典籍", jet::ColumnType::Memo}}};
    const std::vector<std::vector<jet::Cell>> rows = {
        {u"tian1", u"天", u"1", u"形#音", u"say \"sky\"", u"a\\b\n"},
        {std::nullopt, u"\U00020000", u"2", u"", std::u16string(u"lone \xD800"), std::nullopt},
    };
    ASSERT_TRUE(jet::write_database_file(file("dictionary.mdb"), dictionary, rows, {u"密码"}));
    ASSERT_TRUE(jet::write_database_file(
        file("other.mdb"), {u"Other", {{u"a", jet::ColumnType::Text}}}, {{u"x"}}, {}));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::string file(const std::string& name) { return (directory_ / name).string(); }
  static inline std::unique_ptr<testing::TemporaryFolder> folder_;
  static inline std::filesystem::path directory_;
};

TEST_F(ExportCommand, PrintsOneJsonObjectPerRowInTableOrder) {
  const std::string dictionary = file("dictionary.mdb");
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{"export", dictionary, "--password", "密码"},
       R"({"拼音":"tian1","字形":"天","形音义":"形#音","例":"say \"sky\"","相关典籍":"a\\b\n"})"
       "\n"
       R"({"拼音":null,"字形":"𠀀","形音义":"","例":"lone \ud800","相关典籍":null})"
       "\n"},
      {{"export", dictionary, "--password", "密码", "--table", "表1"},
       R"({"拼音":"tian1","字形":"天","编号":"1","形音义":"形#音","例":"say \"sky\"","相关典籍":"a\\b\n"})"
       "\n"
       R"({"拼音":null,"字形":"𠀀","编号":"2","形音义":"","例":"lone \ud800","相关典籍":null})"
       "\n"},
      {{"export", file("other.mdb"), "--table", "Other", "--password", "ignored"},
       "{\"a\":\"x\"}\n"},
  };
  for (const Case& c : cases) {
    const testing::CommandResult result = run_velkaro_dict(c.arguments);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, "");
  }
}

TEST_F(ExportCommand, FailuresNameTheFileAndTheReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string dictionary = file("dictionary.mdb");
  const std::string other = file("other.mdb");
  const Case cases[] = {
      {{"export", dictionary, "--password", "wrong"}, dictionary + ": wrong database password"},
      {{"export", dictionary}, dictionary + ": the database has a password and none was given"},
      {{"export", other}, other + ": has no table 表1"},
      {{"export", other, "--table", "表2"}, other + ": has no table 表2"},
      {{"export", file("none.mdb")}, file("none.mdb") + ": no such file"},
  };
  for (const Case& c : cases) {
    const testing::CommandResult result = run_velkaro_dict(c.arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "velkaro-dict: " + c.error + "\n");
  }
}

}  // namespace
}  // namespace velkaro::tools
