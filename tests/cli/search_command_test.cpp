// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict search, run as a program on a dictionary file made by the writer, beside the
// search itself on the same file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/dictionary_table_layout.h"
#include "dictionary/store.h"
#include "jet/writer.h"
#include "lookup/search.h"
#include "tests/jet/mdbtools.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

class SearchCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/velkaro-search-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    const std::vector<std::vector<jet::Cell>> rows = {
        {u"日", u"粤拼：jat6#sun", u"jat6", std::nullopt, std::nullopt},
        {u"一", u"粤拼：jat1#one \"1\"", u"jat1", u"", u"Obstruct"},
        {u"日", u"粤拼：jat6#sun", u"jat6", std::nullopt, std::nullopt},
        {u"亦", u"粤拼：jik6\ttab#also", u"jak6", u"", u""},
        {u"\U00020000", std::nullopt, u"JAT2", u"OBSTRUCT", u""},
        {std::nullopt, u"粤拼：jat6", u"jat6", u"", u""},
        {u"各", u"", u"gok3", u"", u""},
    };
    const Status written = jet::write_database_file(file(), dictionary::dictionary_table_layout(),
                                                    rows, {u"pässwort"});
    ASSERT_TRUE(written.has_value()) << written.error().message;
    ASSERT_EQ(testing::mdb_export(file(), "表1"), testing::as_exported(rows))
        << "mdbtools reads other rows";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(directory_); }

  static std::string file() { return (directory_ / "dictionary.mdb").string(); }

  static inline std::filesystem::path directory_;
};

TEST_F(SearchCommand, PrintsTheHitsInTheirOrder) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;  // after FILE --password
    std::string output;
  };
  const std::vector<Case> cases = {
      {"a reading as text: exact, other tones, similar sounds",
       {"jat6"},
       "日\tjat6\t粤拼：jat6\t读音\n日\tjat6\t粤拼：jat6\t读音\n一\tjat1\t粤拼：jat1\t其他声调\n"
       "\U00020000\tJAT2\t\t其他声调\n亦\tjak6\t粤拼：jik6\ttab\t近音\n"},
      {"the same as JSON lines, text escaped",
       {"ＪＡＴ６　", "--format", "jsonl"},
       "{\"字形\":\"日\",\"拼音\":\"jat6\",\"形音义\":\"粤拼：jat6\",\"match\":\"reading\"}\n"
       "{\"字形\":\"日\",\"拼音\":\"jat6\",\"形音义\":\"粤拼：jat6\",\"match\":\"reading\"}\n"
       "{\"字形\":\"一\",\"拼音\":\"jat1\",\"形音义\":\"粤拼：jat1\",\"match\":\"other-tone\"}\n"
       "{\"字形\":\"\U00020000\",\"拼音\":\"JAT2\",\"形音义\":\"\",\"match\":\"other-tone\"}\n"
       "{\"字形\":\"亦\",\"拼音\":\"jak6\",\"形音义\":\"粤拼：jik6\\ttab\","
       "\"match\":\"similar-sound\"}\n"},
      {"a word of the notes in any case", {"obstruct"},
       "一\tjat1\t粤拼：jat1\t释义\n\U00020000\tJAT2\t\t释义\n"},
      {"a pattern", {"*3"}, "各\tgok3\t\t读音\n"},
      {"a radical by its character, its remaining strokes",
       {"--radical", "日", "--strokes", "0"},
       "日\tjat6\t粤拼：jat6\t部首\n日\tjat6\t粤拼：jat6\t部首\n"},
      {"total strokes", {"--total-strokes", "1"}, "一\tjat1\t粤拼：jat1\t笔画\n"},
      {"a radical narrowing a query",
       {"jat", "--radical", "1"},
       "一\tjat1\t粤拼：jat1\t其他声调\n\U00020000\tJAT2\t\t其他声调\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"search", file(), "--password", "pässwort"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const velkaro::testing::CommandResult outcome = run_velkaro_dict(arguments);
    EXPECT_EQ(outcome.exit_status, 0) << c.name << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, c.output) << c.name;
    EXPECT_EQ(outcome.errors, "") << c.name;
  }
}

// The program prints what the search gives on the same file, hit for hit.
TEST_F(SearchCommand, GivesTheSearchsHitsInTheSameOrder) {
  Result<dictionary::Store> store = dictionary::Store::open_file(file(), u"pässwort");
  ASSERT_TRUE(store) << store.error().message;
  for (const std::string query : {"jat", "日", "日一", "?", "gok", "obstruct", "\xF0\xA0\x80\x80"}) {
    std::string expected;
    const std::vector<lookup::HitGroup> groups =
        lookup::search(*store, {*from_utf8(query), {}}, lookup::SimilarSounds::standard());
    for (const lookup::HitGroup& group : groups) {
      for (const lookup::Hit& hit : group.hits) {
        expected += to_utf8(hit.glyph) + '\t' + to_utf8(hit.reading) + '\t' +
                    to_utf8(hit.notes_first_line) + '\t' + to_utf8(lookup::match_label(hit.kind)) +
                    '\n';
      }
    }
    const velkaro::testing::CommandResult outcome =
        run_velkaro_dict({"search", file(), query, "--password", "pässwort"});
    EXPECT_FALSE(groups.empty()) << query;
    EXPECT_EQ(outcome.exit_status, 0) << query << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, expected) << query;
  }
}

TEST_F(SearchCommand, ExitsAsGrepDoes) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exit_status;
    std::string message_start;  // of stderr; "" for none
  };
  const std::string missing = (directory_ / "missing.mdb").string();
  const std::vector<Case> cases = {
      {"no hit", {"search", file(), "xyz", "--password", "pässwort"}, 1, ""},
      {"an empty query", {"search", file(), " ", "--password", "pässwort"}, 1, ""},
      {"wrong password", {"search", file(), "jat", "--password", "wrong"}, 2,
       "velkaro-dict: " + file() + ": "},
      {"missing file", {"search", missing, "jat"}, 2, "velkaro-dict: " + missing + ": "},
      {"no query, radical or strokes", {"search", file(), "--password", "pässwort"}, 2,
       "velkaro-dict: "},
      {"an unknown radical", {"search", file(), "--radical", "0", "--password", "pässwort"}, 2,
       "velkaro-dict: --radical: radical 0: the radicals are numbered from 1 to 214"},
      {"strokes without a radical", {"search", file(), "--strokes", "2"}, 2, "velkaro-dict: "},
      {"an unknown format", {"search", file(), "jat", "--format", "csv"}, 2, "velkaro-dict: "},
      {"invalid UTF-8 in the query", {"search", file(), "\xE5\xAD", "--password", "pässwort"}, 2,
       "velkaro-dict: QUERY: invalid UTF-8"},
  };
  for (const Case& c : cases) {
    const velkaro::testing::CommandResult outcome = run_velkaro_dict(c.arguments);
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.name << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, "") << c.name;
    if (c.message_start.empty()) {
      EXPECT_EQ(outcome.errors, "") << c.name;
    } else {
      EXPECT_EQ(outcome.errors.rfind(c.message_start, 0), 0u) << c.name << ": " << outcome.errors;
    }
    EXPECT_EQ(outcome.errors.find("pässwort"), std::string::npos) << c.name << ": password shown";
  }
}

}  // namespace
}  // namespace velkaro::tools
