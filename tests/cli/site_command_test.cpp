// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict site and lookup --hits, run as programs on a dictionary file made by the writer:
// which folders a site may be written to, the rebuild, and every hit of a lookup.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

namespace fs = std::filesystem;

class SiteCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::vector<std::vector<jet::Cell>> rows = {
        {u"天", u"一#二", u"tian1", u"例一", u"典一"},
        {u"天", u"三", u"TIAN1", u"", std::nullopt},  // a second hit without 例
        {u"天", u"", u"tian1", u"例三", u""},         // no glyph hit; a candidate row
        {u"地", u"地", u"di6", std::nullopt, u""},
    };
    const Status written =
        jet::write_database_file(dictionary(), dictionary::dictionary_table_layout(), rows, {u"pw"});
    ASSERT_TRUE(written.has_value()) << written.error().message;
  }
  void SetUp() override {
    fs::create_directories(folder());
    ::setenv("XDG_CACHE_HOME", (suite_folder() / "cache").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder()); }
  static void TearDownTestSuite() { fs::remove_all(suite_folder()); }

  // Made afresh under TMPDIR for the suite.
  static const fs::path& suite_folder() {
    static const fs::path made = [] {
      const char* temporary = std::getenv("TMPDIR");
      std::string pattern =
          (fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
           "velkaro-site-command-XXXXXX")
              .string();
      EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
      return fs::path(pattern);
    }();
    return made;
  }
  static fs::path dictionary() { return suite_folder() / "dictionary.mdb"; }
  static fs::path folder() { return suite_folder() / "sites"; }
  static testing::CommandResult site(const fs::path& out) {
    return run_velkaro_dict({"site", dictionary().string(), out.string(), "--password", "pw"});
  }
  // Every file under `top`, relative to it.
  static std::set<std::string> files_under(const fs::path& top) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      if (!entry.is_directory()) files.insert(entry.path().lexically_relative(top).string());
    }
    return files;
  }
};

TEST_F(SiteCommand, WritesIntoAnAbsentOrEmptyFolderAndWarnsThatItIsPublic) {
  for (const fs::path& out : {folder() / "new", folder() / "empty"}) {
    if (out.filename() == "empty") fs::create_directory(out);
    const testing::CommandResult outcome = site(out);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("public"), std::string::npos) << outcome.errors;
    EXPECT_TRUE(fs::is_regular_file(out / "index.html")) << out;
    EXPECT_TRUE(fs::is_regular_file(out / ".velkaro-site")) << out;
  }
  // Nothing is left beside the site.
  EXPECT_EQ(files_under(folder()).size(), files_under(folder() / "new").size() * 2);
}

TEST_F(SiteCommand, RefusesFoldersItDidNotWriteAndLeavesThemAsTheyWere) {
  const fs::path foreign = folder() / "foreign";
  fs::create_directory(foreign);
  std::ofstream(foreign / "page.html") << "mine";
  const fs::path grown = folder() / "grown";
  ASSERT_EQ(site(grown).exit_status, 0);
  std::ofstream(grown / "data" / "notes.txt") << "mine";
  const fs::path file = folder() / "file";
  std::ofstream(file) << "mine";

  struct Case {
    fs::path out;
    std::string message;
  };
  const testing::CommandResult no_sound =
      run_velkaro_dict({"site", dictionary().string(), (folder() / "out").string(), "--password",
                        "pw", "--sound", (folder() / "missing").string()});
  EXPECT_EQ(no_sound.exit_status, 1);
  EXPECT_NE(no_sound.errors.find("--sound: "), std::string::npos) << no_sound.errors;
  EXPECT_FALSE(fs::exists(folder() / "out"));

  for (const Case& c : {Case{foreign, "holds no site written by velkaro-dict site"},
                        Case{grown, "holds data/notes.txt, which velkaro-dict site did not write"},
                        Case{file, "exists and is not a folder"}}) {
    const std::set<std::string> before =
        fs::is_directory(c.out) ? files_under(c.out) : std::set<std::string>{};
    const testing::CommandResult outcome = site(c.out);
    EXPECT_EQ(outcome.exit_status, 1) << c.out;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    if (fs::is_directory(c.out)) {
      EXPECT_EQ(files_under(c.out), before) << c.out;
    }
  }
  // Nothing was left beside them either.
  for (const auto& entry : fs::directory_iterator(folder())) {
    EXPECT_NE(entry.path().filename().string().rfind(".velkaro-site-", 0), 0u) << entry.path();
  }
}

TEST_F(SiteCommand, ARebuildReplacesTheSiteWhole) {
  const fs::path out = folder() / "site";
  ASSERT_EQ(site(out).exit_status, 0);
  const std::set<std::string> first = files_under(out);
  // Another edition: the same rows under another title change the page, not the data.
  const testing::CommandResult outcome = run_velkaro_dict(
      {"site", dictionary().string(), out.string(), "--password", "pw", "--title", "另一个"});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.errors;
  const std::set<std::string> second = files_under(out);
  EXPECT_NE(first, second);
  std::ifstream marker(out / ".velkaro-site");
  std::string line;
  std::getline(marker, line);
  std::set<std::string> listed = {".velkaro-site"};
  while (std::getline(marker, line)) listed.insert(line.substr(line.find(' ', 33) + 1));
  EXPECT_EQ(listed, second) << "the marker lists every file, and nothing of the old site is left";
  EXPECT_EQ(files_under(folder()).size(), second.size());
}

TEST_F(SiteCommand, LookupHitsPrintsEveryHitInTurn) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string hits;  // the end of the output
  };
  const std::vector<Case> cases = {
      {"glyph: two hits; the window keeps the first's 例, the second hit has none",
       {"--glyph", "天"},
       R"("Text4":"例一","Text5":"典一","List1":[],"List2":["tian1","TIAN1"],"prompts":[],)"
       R"("hits":[{"reading":"tian1","Text3":"一\r\n二","Text4":"例一","Text5":"典一"},)"
       R"({"reading":"TIAN1","Text3":"三","Text4":"","Text5":""}]})"},
      {"candidate: every row of the glyph, each with its notes that are not empty",
       {"--reading", "tian1", "--select", "0"},
       R"("hits":[{"reading":"tian1","Text3":"一\r\n二","Text4":"例一","Text5":"典一"},)"
       R"({"reading":"TIAN1","Text3":"三","Text4":"","Text5":""},)"
       R"({"reading":"tian1","Text3":"","Text4":"例三","Text5":""}]})"},
      {"a reading lookup makes no hits", {"--reading", "di6"}, R"("prompts":[],"hits":[]})"},
      {"no hit", {"--glyph", "人"}, R"("prompts":["未收录此汉字"],"hits":[]})"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"lookup", dictionary().string(), "--password", "pw",
                                          "--hits"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::CommandResult outcome = run_velkaro_dict(arguments);
    EXPECT_EQ(outcome.exit_status, 0) << c.name << ": " << outcome.errors;
    ASSERT_GE(outcome.output.size(), c.hits.size() + 1) << c.name;
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - c.hits.size() - 1), c.hits + "\n")
        << c.name << ": " << outcome.output;
  }
}

}  // namespace
}  // namespace velkaro::tools
