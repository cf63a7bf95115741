// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "tests/lookup/fixture.h"

namespace velkaro::lookup::testing {
namespace {

// Rows whose notes hold texts inside one another ("OTHER" holds "THE" and "HE"), texts twice in
// a row and across fields, readings that are empty, tone digits alone or of every case, and rows
// without a character.
const std::vector<FixtureRow> kRows = {
    {u"日", u"粤拼：jat6#sun; the other day#日日", u"jat6", u"日出", std::nullopt},
    {u"一", u"粤拼：jat1#one, other", u"JAT1", u"", u"Hehe: 一日"},
    {u"日", std::nullopt, u"jat6", std::nullopt, u"the THE"},
    {u"逸", u"粤拼：jat6#to \uFF4F\uFF42\uFF53\uFF54\uFF52\uFF55\uFF43\uFF54", u"Jat6", u"", u""},
    {u"亦", u"粤拼：jik6#also jat6", u"jak6", u"", u""},
    {u"你", u"you (nei5)", u"nei5", u"", u""},
    {u"李", u"plum", u"lei5", u"", u"nei"},
    {u"利", u"", u"lei6", u"例：日日有利", u""},
    {std::nullopt, u"the row without a character, jat6", u"jat6", u"", u""},
    {u"", u"the empty character, obstruct", u"jat6", u"", u""},
    {u"\U00020000", u"粤拼：ngaa4#OBSTRUCT \U00020000", u"ngaa4", u"", u""},
    {u"牙", u"\U00020000 tooth", u"aa4", u"", u"obstruct"},
    {u"国", std::nullopt, u"gwok3", std::nullopt, std::nullopt},
    {u"各", u"", u"gok3", u"", u""},
    {u"日", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {u"五", u"粤拼：ng5#five 5", u"ng5", u"", u""},
    {u"〇", u"zero", u"", u"", u""},
    {u"六", u"six", u"6", u"", u""},
    {u"a", u"a Latin letter as a character", u"aa1", u"", u""},
    {u"?", u"a question mark as a character", std::nullopt, u"", u""},
};

// What a reader may type: each row's character and reading, the reading without its tone, words
// of the notes, and texts of every shape (runs, patterns, mixed, spaces, nothing that matches).
std::vector<std::u16string> queries() {
  std::vector<std::u16string> texts = {
      u"日",    u"一日",  u"日有",   u"日日",   u"\U00020000", u"jat6", u"JAT",   u"jat",
      u"nei5",  u"nei",   u"lei",    u"aa4",    u"ngaa",       u"gok3", u"gwok",  u"ng",
      u"5",     u"6",     u"the",    u"he",     u"OTHER",      u"Hehe", u"eh",    u"obstruct",
      u"ｏｂｓｔｒｕｃｔ",  u" jat6\u3000", u"ja?6", u"j*1", u"日*", u"?", u"\uFF1F", u"*",
      u"a",     u"A日",   u"jat6 jat1", u"康熙",  u"xyz",      u"",     u" \u3000 ", u"例：日",
      u"粤拼：", u"#",    u"sun; the"};
  for (const FixtureRow& row : kRows) {
    for (const Cell& cell : {row.glyph, row.reading}) {
      if (cell) texts.push_back(*cell);
    }
  }
  return texts;
}

// The groups by rows, as the index gives them.
std::vector<RowGroup> by_rows(const std::vector<HitGroup>& groups) {
  std::vector<RowGroup> rows;
  for (const HitGroup& group : groups) {
    RowGroup kind{group.kind, {}};
    for (const Hit& hit : group.hits) kind.rows.push_back(static_cast<std::uint32_t>(hit.row));
    rows.push_back(std::move(kind));
  }
  return rows;
}

std::string described(const std::vector<RowGroup>& groups) {
  std::string text;
  for (const RowGroup& group : groups) {
    text += std::string(match_name(group.kind)) + ":";
    for (const std::uint32_t row : group.rows) text += " " + std::to_string(row);
    text += "; ";
  }
  return text;
}

void expect_answers_of_the_search(const dictionary::Store& store,
                                  const std::vector<std::u16string>& texts,
                                  const SimilarSounds& sounds, const std::string& where) {
  const SearchIndex index(store, texts, sounds);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::vector<HitGroup> searched = search(store, {texts[i], {}}, sounds);
    EXPECT_EQ(described(index.answer(i)), described(by_rows(searched)))
        << "\"" << to_utf8(texts[i]) << "\" (" << where << ")";
  }
}

TEST(SearchIndex, AnswersAsTheSearchForEveryText) {
  const Result<SimilarSounds> own = SimilarSounds::parse(u"a yu, ^n ^l, ^ ^ng");
  ASSERT_TRUE(own) << own.error().message;
  const std::vector<std::pair<const SimilarSounds*, std::string>> tables = {
      {&SimilarSounds::standard(), "standard similar sounds"},
      {&*own, "own similar sounds"},
      {nullptr, "no similar sounds"}};
  const SimilarSounds none;
  for (const StoreSource source : kStoreSources) {
    const dictionary::Store store =
        source == StoreSource::Memory ? make_store(kRows) : make_store_from_file(kRows);
    for (const auto& [sounds, name] : tables) {
      expect_answers_of_the_search(store, queries(), sounds ? *sounds : none,
                                   name + ", " + name_of(source));
    }
  }
}

TEST(SearchIndex, GivesTheHitsOfItsRows) {
  const dictionary::Store store = make_store(kRows);
  const std::vector<std::u16string> texts = {u"gok3", u"日"};
  const SearchIndex index(store, texts, SimilarSounds::standard());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::vector<HitGroup> expected = search(store, {texts[i], {}}, SimilarSounds::standard());
    const std::vector<HitGroup> made = hit_groups(store, index.answer(i));
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t g = 0; g < made.size(); ++g) {
      ASSERT_EQ(made[g].hits.size(), expected[g].hits.size());
      for (std::size_t h = 0; h < made[g].hits.size(); ++h) {
        const Hit& a = made[g].hits[h];
        const Hit& b = expected[g].hits[h];
        EXPECT_EQ(std::tie(a.row, a.glyph, a.reading, a.notes_first_line, a.kind),
                  std::tie(b.row, b.glyph, b.reading, b.notes_first_line, b.kind));
      }
    }
  }
}

// Enough rows for the notes to be scanned in parts, texts at the ends of parts among them.
TEST(SearchIndex, KeepsTheTablesOrderAcrossTheScansParts) {
  constexpr std::size_t kRowCount = 100'001;
  std::vector<FixtureRow> rows(kRowCount, {u"丁", u"粤拼：ding1#nail", u"ding1", u"", u""});
  for (const std::size_t row : {0, 24'999, 25'000, 49'999, 50'000, 75'000, 100'000}) {
    rows[row] = {u"甲", u"粤拼：gaap3#armour, Obstruct 丁", u"gaap3", u"", u"nail"};
  }
  expect_answers_of_the_search(make_store(rows),
                               {u"gaap3", u"OBSTRUCT", u"丁", u"甲", u"nail", u"ding"},
                               SimilarSounds::standard(), "100,001 rows");
}

}  // namespace
}  // namespace velkaro::lookup::testing
