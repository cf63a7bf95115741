// The built `velkaro-dict build`: exit statuses, messages, the files it leaves, and what
// mdbtools reads from them; and the sample dictionary of the build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/jet/header.h"
#include "tests/jet/mdbtools.h"
#include "tests/jet/reader_fixture.h"
#include "tests/tools/velkaro_dict.h"
#include "tools/velkaro-dict/source_table.h"

namespace velkaro::tools {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using velkaro::testing::CommandResult;
using velkaro::testing::ExportedRows;

namespace fs = std::filesystem;

class BuildCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("build_command_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Every call writes the same in.tsv, so a second call replaces the first source. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the path is
  // returned.
  fs::path source(const std::string& text) const {
    const fs::path file = folder_ / "in.tsv";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  static CommandResult build(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "build");
    return run_velkaro_dict(std::move(arguments));
  }
  // Lists only what lies directly in the folder, in no fixed order; tests that expect several
  // files therefore compare without order.
  std::vector<fs::path> files() const {
    return {fs::directory_iterator(folder_), fs::directory_iterator()};
  }

  fs::path folder_;
};

// Reads the first 4096 bytes, the page that holds the password; in a shorter file the rest stays
// zero.
std::vector<std::uint8_t> header_page(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> page(4096);
  in.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size()));
  return page;
}

TEST_F(BuildCommandTest, BuildsATableThatMdbtoolsReadsBack) {
  const fs::path in = source(
      "拼音\t字形\t形音义\t例\t相关典籍\n"
      "jat1\t一\t部首：一#总笔画：1\t\\N\t《康熙字典》\n"
      "\\N\t𠀀\ttab\\there\\nline\\\\end\t\"\"\"quoted\"\", comma\"\t\n");
  const fs::path out = folder_ / "字库.mdb";
  const CommandResult result = build({in.string(), out.string(), "--password", "fendaqor"});
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");

  EXPECT_THAT(testing::mdb_tables(out), ElementsAre("表1"));
  EXPECT_THAT(testing::mdb_schema_columns(out, "表1"),
              ElementsAre(Pair("字形", "Text (255)"), Pair("形音义", "Memo/Hyperlink (255)"),
                          Pair("拼音", "Text (255)"), Pair("例", "Memo/Hyperlink (255)"),
                          Pair("相关典籍", "Memo/Hyperlink (255)")));
  const ExportedRows expected = {
      {"一", "部首：一#总笔画：1", "jat1", std::nullopt, "《康熙字典》"},
      {"??", "tab\there\nline\\end", std::nullopt, "\"quoted\", comma", std::nullopt}};
  EXPECT_EQ(testing::mdb_export(out, "表1"), expected);

  auto database = jet::Database::open(out, u"fendaqor");
  ASSERT_TRUE(database) << database.error().message;
  const std::vector<std::vector<jet::Cell>> exact = {
      {u"一", u"部首：一#总笔画：1", u"jat1", std::nullopt, u"《康熙字典》"},
      {u"𠀀", u"tab\there\nline\\end", std::nullopt, u"\"quoted\", comma", u""}};
  auto read = jet::testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, exact);

  auto header = jet::decode_header_page(header_page(out));
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->password, u"fendaqor");
}

TEST_F(BuildCommandTest, WithoutPasswordTheFileHasNone) {
  const fs::path out = folder_ / "out.mdb";
  ASSERT_EQ(build({source("字形\t形音义\t拼音\t例\t相关典籍\n").string(), out.string()}).exit_status, 0);
  auto header = jet::decode_header_page(header_page(out));
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->password, u"");
  EXPECT_TRUE(testing::mdb_export(out, "表1").empty());
}

TEST_F(BuildCommandTest, BadInputFailsWithSourceAndLineAndLeavesNoFile) {
  const fs::path in = source("字形\t形音义\t拼音\t例\t相关典籍\n一\t\tjat1\t\t\n一\t\\x\tjat1\t\t\n");
  const fs::path out = folder_ / "out.mdb";
  const CommandResult result = build({in.string(), out.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "velkaro-dict: " + in.string() +
                               ":3: 形音义: unknown escape \\x (known: \\\\ \\t \\n \\r, and \\N "
                               "for Null)\n");
  EXPECT_EQ(result.output, "");
  EXPECT_THAT(files(), ElementsAre(in));
}

TEST_F(BuildCommandTest, AFailedBuildKeepsTheOldFile) {
  const fs::path out = folder_ / "out.mdb";
  std::ofstream(out) << "old";
  const fs::path in = source("字形\t形音义\t拼音\t例\n");
  EXPECT_EQ(build({in.string(), out.string()}).exit_status, 1);
  std::ifstream kept(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
            "old");
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(BuildCommandTest, OtherFailuresExitWithOne) {
  const fs::path in = source("字形\t形音义\t拼音\t例\t相关典籍\n");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing source", {(folder_ / "none.tsv").string(), (folder_ / "o.mdb").string()},
       "none.tsv: cannot open the file"},
      {"password too long", {in.string(), (folder_ / "o.mdb").string(), "--password",
                             std::string(21, 'p')},
       "o.mdb: the database password has 21 characters; at most 20 are allowed"},
      {"output folder missing", {in.string(), (folder_ / "no" / "o.mdb").string()},
       "no/o.mdb: cannot create a file in its folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = build(c.arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.errors, HasSubstr(c.message));
    EXPECT_TRUE(result.errors.starts_with("velkaro-dict: "));
  }
  EXPECT_THAT(files(), ElementsAre(in));
}

TEST_F(BuildCommandTest, UsageErrorsExitWithTwoAndHelpDocumentsTheFormat) {
  const std::string in = source("字形\t形音义\t拼音\t例\t相关典籍\n").string();
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {in}, {in, "o.mdb", "extra"}, {"--colour"}}) {
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(build(arguments).exit_status, 2);
  }
  const CommandResult help = build({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* part : {"SOURCE", "OUTPUT", "--password", "字形 形音义 拼音 例 相关典籍", "\\N",
                           "\\\\", "\\t", "255", "status 1", "status 2"}) {
    EXPECT_THAT(help.output, HasSubstr(part));
  }
}

TEST(SampleDictionaryTest, HoldsEveryRowOfItsTableWithTheDefaultPassword) {
  if (std::string_view(VELKARO_SAMPLE_DICTIONARY).empty()) {
    GTEST_SKIP() << "configured without the sample dictionary";
  }
  std::ifstream in(VELKARO_SAMPLE_TABLE, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto rows = read_source_table(text, VELKARO_SAMPLE_TABLE, {});
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_GT(rows->size(), 20000u);

  const ExportedRows exported = testing::mdb_export(VELKARO_SAMPLE_DICTIONARY, "表1");
  const ExportedRows expected = testing::as_exported(*rows);
  ASSERT_EQ(exported.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(exported[r], expected[r]) << "row " << r + 1;
  }
  // Our reader opens it with the default password and gives every value exactly.
  auto database = jet::Database::open(VELKARO_SAMPLE_DICTIONARY, u"fendaqor");
  ASSERT_TRUE(database) << database.error().message;
  auto read = jet::testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_TRUE(*read == *rows);
  EXPECT_FALSE(jet::Database::open(VELKARO_SAMPLE_DICTIONARY, u"Fendaqor"));
}

}  // namespace
}  // namespace velkaro::tools
