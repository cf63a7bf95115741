// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/lookup/fixture.h"

namespace velkaro::lookup::testing {
namespace {

// The rows every case searches, in table order.
const std::vector<FixtureRow> kRows = {
    {u"旦", u"粤拼：daan3#radical 72, 1 stroke#dawn", u"daan3", std::nullopt, std::nullopt},
    {u"日", u"粤拼：jat6#radical 72#sun; day", u"jat6", std::nullopt, std::nullopt},
    {u"一", u"粤拼：jat1#one", u"jat1", u"", u"康熙 75"},
    {u"日", u"粤拼：jat6#radical 72#sun; day", u"jat6", std::nullopt, std::nullopt},  // twice
    {u"逸", u"粤拼：jat6#to Obstruct? no: escape", u"JAT6", u"", u""},
    {u"乙", u"粤拼：jyut6#second, \uFF4F\uFF42\uFF33\uFF54\uFF52\uFF55\uFF43\uFF54", u"jyut6", u"",
     u""},
    {u"亦", u"粤拼：jik6#also", u"jak6", u"", u""},
    {u"你", u"粤拼：nei5#you", u"nei5", u"", u""},
    {u"李", u"粤拼：lei5#plum", u"lei5", u"", u""},
    {u"利", u"粤拼：lei6#profit", u"lei6", u"例：日日有利", u""},
    {std::nullopt, u"粤拼：jat6#no character", u"jat6", u"", u""},
    {u"", u"粤拼：jat6#empty character", u"jat6", u"", u""},
    {u"\U00020000", u"粤拼：ngaa4#OBSTRUCT", u"ngaa4", u"", u""},
    {u"牙", u"粤拼：ngaa4#tooth", u"aa4", u"", u"obstruct"},
    {u"国", std::nullopt, u"gwok3", std::nullopt, std::nullopt},
    {u"各", u"", u"gok3", u"", u""},
    {u"日", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {u"五", u"粤拼：ng5#five", u"ng5", u"", u""},  // a syllable that folds to nothing
};

// A hit as the cases write it: "字形 拼音 kind".
std::string described(const Hit& hit) {
  return to_utf8(hit.glyph) + " " + to_utf8(hit.reading) + " " + std::string(match_name(hit.kind));
}

std::vector<std::string> described(const std::vector<HitGroup>& groups) {
  std::vector<std::string> hits;
  for (const HitGroup& group : groups) {
    for (const Hit& hit : group.hits) hits.push_back(described(hit));
  }
  return hits;
}

// The rows written by our writer into a dictionary file in a fresh folder, opened as the program
// opens it.
dictionary::Store writer_made_store(const std::vector<FixtureRow>& rows) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/velkaro-search-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path folder = pattern;
  std::vector<std::vector<jet::Cell>> cells;
  for (const FixtureRow& row : rows) {
    cells.push_back({row.glyph, row.notes, row.reading, row.examples, row.sources});
  }
  const std::filesystem::path file = folder / "dictionary.mdb";
  const Status written =
      jet::write_database_file(file, dictionary::dictionary_table_layout(), cells, {u"fixture"});
  Result<dictionary::Store> store = dictionary::Store::open_file(file, u"fixture");
  std::filesystem::remove_all(folder);
  if (!written) throw std::runtime_error("writing the fixture: " + written.error().message);
  if (!store) throw std::runtime_error("opening the fixture: " + store.error().message);
  return std::move(store).value();
}

dictionary::Store store_from(StoreSource source) {
  return source == StoreSource::Memory ? make_store(kRows) : writer_made_store(kRows);
}

struct SearchCase {
  std::string name;
  Query query;
  std::vector<std::string> hits;
};

TEST(Search, FindsEachKindInItsOrder) {
  const std::vector<SearchCase> cases = {
      {"a character: its rows, duplicates and a Null reading kept, then the notes",
       {u"日", {}},
       {"日 jat6 character", "日 jat6 character", "日  character", "利 lei6 notes"}},
      {"a run of characters answers per character, in the run's order",
       {u"一日", {}},
       {"一 jat1 character", "日 jat6 character", "日 jat6 character", "日  character"}},
      {"a character outside the BMP", {u"\U00020000", {}}, {"\U00020000 ngaa4 character"}},
      {"a reading: exact in any case, other tones, similar sounds in its tone",
       {u"jat6", {}},
       {"日 jat6 reading", "日 jat6 reading", "逸 JAT6 reading", "一 jat1 other-tone",
        "亦 jak6 similar-sound"}},
      {"a reading in capitals", {u"JAT1", {}}, {"一 jat1 reading", "日 jat6 other-tone",
                                               "日 jat6 other-tone", "逸 JAT6 other-tone"}},
      {"a reading without a tone: every tone, then similar sounds",
       {u"jat", {}},
       {"日 jat6 other-tone", "一 jat1 other-tone", "日 jat6 other-tone", "逸 JAT6 other-tone",
        "亦 jak6 similar-sound"}},
      {"full-width letters and digits, spaces and an ideographic space around",
       {u" \u3000\uFF4A\uFF41\uFF54\uFF16\u3000 ", {}},
       {"日 jat6 reading", "日 jat6 reading", "逸 JAT6 reading", "一 jat1 other-tone",
        "亦 jak6 similar-sound"}},
      {"n and l alike, in the query's tone",
       {u"nei5", {}},
       {"你 nei5 reading", "李 lei5 similar-sound"}},
      {"n and l alike, every tone", {u"nei", {}},
       {"你 nei5 other-tone", "李 lei5 similar-sound", "利 lei6 similar-sound"}},
      {"ng and no initial alike",
       {u"aa4", {}},
       {"牙 aa4 reading", "\U00020000 ngaa4 similar-sound"}},
      {"gw and g alike; Null and empty notes give an empty first line",
       {u"gok3", {}},
       {"各 gok3 reading", "国 gwok3 similar-sound"}},
      {"? is one letter in a reading", {u"ja?6", {}},
       {"日 jat6 reading", "日 jat6 reading", "逸 JAT6 reading", "亦 jak6 reading"}},
      {"* is any run in a reading, full-width ＊ too",
       {u"J\uFF0A1", {}},
       {"一 jat1 reading"}},
      {"? is one character, a surrogate pair too, full-width ？ too",
       {u"\uFF1F", {}},
       {"旦 daan3 character", "日 jat6 character", "一 jat1 character", "日 jat6 character",
        "逸 JAT6 character", "乙 jyut6 character", "亦 jak6 character", "你 nei5 character",
        "李 lei5 character", "利 lei6 character", "\U00020000 ngaa4 character", "牙 aa4 character",
        "国 gwok3 character", "各 gok3 character", "日  character", "五 ng5 character"}},
      {"* after a character", {u"日*", {}},
       {"日 jat6 character", "日 jat6 character", "日  character"}},
      {"a word of the notes in any letter case, full-width too, in 形音义, 例 and 相关典籍",
       {u"obSTRUCT", {}},
       {"逸 JAT6 notes", "乙 jyut6 notes", "\U00020000 ngaa4 notes", "牙 aa4 notes"}},
      {"a Chinese word of the notes", {u"康熙", {}}, {"一 jat1 notes"}},
      {"a word of two characters found in 例 only, not per character", {u"日有", {}},
       {"日 jat6 character", "日 jat6 character", "日  character", "利 lei6 notes"}},
      {"a tone alone has no syllable to sound like another's",
       {u"5", {}},
       {"一 jat1 notes", "你 nei5 notes", "李 lei5 notes", "五 ng5 notes"}},
      {"nothing matches", {u"xyz", {}}, {}},
      {"spaces only", {u" \u3000 ", {}}, {}},
      {"a radical, by remaining strokes",
       {u"", {72, std::nullopt, std::nullopt}},
       {"日 jat6 radical", "日 jat6 radical", "日  radical", "旦 daan3 radical"}},
      {"a radical and its remaining strokes",
       {u"", {72, 1, std::nullopt}},
       {"旦 daan3 radical"}},
      {"total strokes", {u"", {std::nullopt, std::nullopt, 1}},
       {"一 jat1 total-strokes", "乙 jyut6 total-strokes"}},
      {"a radical narrows a reading's hits",
       {u"jat", {72, std::nullopt, std::nullopt}},
       {"日 jat6 other-tone", "日 jat6 other-tone"}},
  };
  for (const StoreSource source : kStoreSources) {
    const dictionary::Store store = store_from(source);
    for (const SearchCase& c : cases) {
      EXPECT_EQ(described(search(store, c.query, SimilarSounds::standard())), c.hits)
          << c.name << " (" << name_of(source) << ")";
    }
  }
}

TEST(Search, GroupsHitsOfOneKindAndGivesTheFirstLineOfTheNotes) {
  const dictionary::Store store = writer_made_store(kRows);
  const std::vector<HitGroup> groups = search(store, {u"gok3", {}}, SimilarSounds::standard());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].kind, MatchKind::Reading);
  EXPECT_EQ(groups[1].kind, MatchKind::SimilarSound);
  EXPECT_EQ(groups[0].hits[0].row, 15u);
  EXPECT_EQ(groups[0].hits[0].notes_first_line, u"");  // ""
  EXPECT_EQ(groups[1].hits[0].notes_first_line, u"");  // Null

  const std::vector<HitGroup> sun = search(store, {u"jat6", {}}, SimilarSounds::standard());
  ASSERT_FALSE(sun.empty());
  EXPECT_EQ(sun[0].hits[0].notes_first_line, u"粤拼：jat6");
}

TEST(Search, SimilarSoundsComeFromTheTableGiven) {
  const dictionary::Store store = make_store(kRows);
  const Result<SimilarSounds> jat_and_jyut = SimilarSounds::parse(u"a yu");
  ASSERT_TRUE(jat_and_jyut) << jat_and_jyut.error().message;
  EXPECT_EQ(described(search(store, {u"jat6", {}}, *jat_and_jyut)),
            (std::vector<std::string>{"日 jat6 reading", "日 jat6 reading", "逸 JAT6 reading",
                                      "一 jat1 other-tone", "乙 jyut6 similar-sound"}));
  EXPECT_EQ(described(search(store, {u"nei5", {}}, SimilarSounds())),
            (std::vector<std::string>{"你 nei5 reading"}));
}

// Enough rows for the scans to run in parts, the hits at the ends of parts among them.
TEST(Search, KeepsTheTablesOrderAcrossTheScansParts) {
  constexpr std::size_t kRowCount = 200'001;
  const std::vector<std::size_t> planted = {0, 24'999, 25'000, 49'999, 50'000, 66'666,
                                            99'999, 100'000, 133'333, 199'999, 200'000};
  std::vector<FixtureRow> rows(kRowCount, {u"丁", u"粤拼：ding1#nail", u"ding1", u"", u""});
  for (const std::size_t row : planted) {
    rows[row] = {u"甲", u"粤拼：gaap3#armour, Obstruct", u"gaap3", u"", u""};
  }
  const dictionary::Store store = make_store(rows);
  for (const std::u16string query : {u"gaap3", u"OBSTRUCT"}) {
    const std::vector<HitGroup> groups = search(store, {query, {}}, SimilarSounds::standard());
    ASSERT_EQ(groups.size(), 1u) << to_utf8(query);
    std::vector<std::size_t> found;
    for (const Hit& hit : groups[0].hits) found.push_back(hit.row);
    EXPECT_EQ(found, planted) << to_utf8(query);
  }
}

TEST(Search, ForgivingFormTrimsWidensAndUpperCases) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"  jat6\t", u"JAT6"},
      {u"\u3000日\u3000", u"日"},
      {u"\uFF2A\uFF41\uFF54\uFF16", u"JAT6"},
      {u"\uFF1F\uFF0A", u"?*"},
      {u"日\u3000月", u"日 月"},
      {u"l\u01DC", u"L\u01DB"},
      {u"\U00020000", u"\U00020000"},
      {u"", u""},
  };
  for (const auto& [input, form] : cases) {
    EXPECT_EQ(forgiving_form(input), form) << to_utf8(input);
  }
}

TEST(Search, RadicalNumberReadsNumbersAndCharacters) {
  const std::vector<std::pair<std::u16string, int>> good = {
      {u"72", 72}, {u"１", 1}, {u"214", 214}, {u"日", 72}, {u"\u2F47", 72}, {u"水", 85},
      {u"纟", 120}};
  for (const auto& [text, number] : good) {
    const Result<int> radical = radical_number(text);
    ASSERT_TRUE(radical) << to_utf8(text) << ": " << radical.error().message;
    EXPECT_EQ(*radical, number) << to_utf8(text);
  }
  for (const std::u16string text : {u"0", u"215", u"", u"abc", u"日月", u"99999999999"}) {
    const Result<int> radical = radical_number(text);
    ASSERT_FALSE(radical) << to_utf8(text);
    EXPECT_NE(radical.error().message.find("radical"), std::string::npos) << to_utf8(text);
  }
}

}  // namespace
}  // namespace velkaro::lookup::testing
