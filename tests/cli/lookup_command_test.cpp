// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict lookup, run as a program on a dictionary file made by the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/jet/mdbtools.h"
#include "tests/support/temporary_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

class LookupCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TemporaryFolder>("lookup-command");
    directory_ = folder_->path();
    const jet::TableLayout table = dictionary::dictionary_table_layout();
    const std::vector<std::vector<jet::Cell>> rows = {
        {u"天", u"形#音", u"tian1", u"say \"sky\"", u"a\\b"},
        {u"中", u"middle", u"zhong1", u"", std::nullopt},
        {u"钟", u"bell\tclock", u"Zhong1", u"lone \xD800 unit", u""},
        {u"\U00020000", u"ext", u"zhong1", u"", u""},
    };
    const Status written = jet::write_database_file(file(), table, rows, {u"pässwort"});
    ASSERT_TRUE(written.has_value()) << written.error().message;
    ASSERT_EQ(testing::mdb_export(file(), "表1"), testing::as_exported(rows))
        << "mdbtools reads other rows";
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::string file() { return (directory_ / "dictionary.mdb").string(); }

  static inline std::unique_ptr<testing::TemporaryFolder> folder_;
  static inline std::filesystem::path directory_;
};

TEST_F(LookupCommand, PrintsTheWindowAfterTheLookup) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;  // after FILE --password
    std::string json;
  };
  const std::vector<Case> cases = {
      {"glyph found, text escaped",
       {"--glyph", "天"},
       R"({"Text1":"天","Text2":"","Text3":"形\r\n音","Text4":"say \"sky\"","Text5":"a\\b",)"
       R"("List1":[],"List2":["tian1"],"prompts":[]})"},
      {"glyph not found",
       {"--glyph", "天 "},
       R"({"Text1":"天 ","Text2":"","Text3":"","Text4":"","Text5":"","List1":[],"List2":[],)"
       R"("prompts":["未收录此汉字"]})"},
      {"empty glyph",
       {"--glyph", ""},
       R"({"Text1":"","Text2":"","Text3":"","Text4":"","Text5":"","List1":[],"List2":[],)"
       R"("prompts":["请输入一个汉字"]})"},
      {"reading in another letter case, outside-BMP candidate",
       {"--reading", "ZHONG1"},
       R"({"Text1":"","Text2":"ZHONG1","Text3":"","Text4":"","Text5":"",)"
       R"("List1":["中","钟","𠀀"],"List2":[],"prompts":[]})"},
      {"reading, then a candidate selected: tab and lone surrogate escaped",
       {"--reading", "zhong1", "--select", "1"},
       R"({"Text1":"","Text2":"zhong1","Text3":"bell\tclock","Text4":"lone \ud800 unit",)"
       R"("Text5":"","List1":["中","钟","𠀀"],"List2":["Zhong1"],"prompts":[]})"},
      {"reading, then nothing selected",
       {"--reading", "zhong1", "--select", "-1"},
       R"({"Text1":"","Text2":"zhong1","Text3":"","Text4":"","Text5":"",)"
       R"("List1":["中","钟","𠀀"],"List2":[],"prompts":[]})"},
      {"reading not found",
       {"--reading", "di4"},
       R"({"Text1":"","Text2":"di4","Text3":"","Text4":"","Text5":"","List1":[],"List2":[],)"
       R"("prompts":["无此读音"]})"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"lookup", file(), "--password", "pässwort"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::CommandResult outcome = run_velkaro_dict(arguments);
    EXPECT_EQ(outcome.exit_status, 0) << c.name << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, c.json + "\n") << c.name;
    EXPECT_EQ(outcome.errors, "") << c.name;
  }
}

TEST_F(LookupCommand, FailuresExplainThemselves) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exit_status;
    std::string message_start;  // of stderr
  };
  const std::string missing = (directory_ / "missing.mdb").string();
  const std::vector<Case> cases = {
      {"wrong password",
       {"lookup", file(), "--password", "wrong", "--glyph", "天"},
       1,
       "velkaro-dict: " + file() + ": "},
      {"no password", {"lookup", file(), "--glyph", "天"}, 1, "velkaro-dict: " + file() + ": "},
      {"missing file", {"lookup", missing, "--glyph", "天"}, 1, "velkaro-dict: " + missing + ": "},
      {"selection beyond the list",
       {"lookup", file(), "--password", "pässwort", "--reading", "zhong1", "--select", "3"},
       1,
       "velkaro-dict: --select: no item 3"},
      {"invalid UTF-8 in the input",
       {"lookup", file(), "--password", "pässwort", "--glyph", "\xE5\xAD"},
       1,
       "velkaro-dict: --glyph: invalid UTF-8"},
      {"glyph and reading together",
       {"lookup", file(), "--glyph", "天", "--reading", "tian1"},
       2,
       "velkaro-dict: "},
      {"neither glyph nor reading", {"lookup", file()}, 2, "velkaro-dict: "},
      {"selection after a glyph lookup",
       {"lookup", file(), "--glyph", "天", "--select", "0"},
       2,
       "velkaro-dict: "},
  };
  for (const Case& c : cases) {
    const testing::CommandResult outcome = run_velkaro_dict(c.arguments);
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.name << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, "") << c.name;
    EXPECT_EQ(outcome.errors.rfind(c.message_start, 0), 0u) << c.name << ": " << outcome.errors;
    EXPECT_EQ(outcome.errors.find("pässwort"), std::string::npos) << c.name << ": password shown";
  }
}

}  // namespace
}  // namespace velkaro::tools
