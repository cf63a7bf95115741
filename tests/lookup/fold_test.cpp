// SPDX-License-Identifier: GPL-3.0-or-later
// What the outcomes hand the faces beside the folded window: each hit as the window shows it
// alone, and the lookups narrowed to rows known to hold every hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/fold.h"
#include "lookup/lookups.h"
#include "tests/lookup/fixture.h"

namespace velkaro::lookup::testing {
namespace {

std::vector<std::size_t> indexes_of(const Outcome& outcome) {
  std::vector<std::size_t> indexes;
  for (const dictionary::Row row : outcome.hits) indexes.push_back(row.index());
  return indexes;
}

const std::vector<FixtureRow> kRows = {
    {u"音", u"从言#含一", u"jam1", u"乡音", u"说文"},
    {u"阴", u"水之南", u"JAM1", u"", std::nullopt},
    {u"音", u"", u"jan1", u"知音", u""},
    {u"音", u"又读", std::nullopt, u"", u"尔雅"},
    {std::nullopt, u"无字", u"jam1", u"", u""},
};

TEST(ShownHits, EachHitAsTheWindowShowsItFoldedAlone) {
  const struct {
    std::string name;
    Lookup lookup;
    std::u16string input;
    std::vector<ShownHit> shown;
  } cases[] = {
      {"glyph lookup: the row with empty notes is no hit",
       Lookup::Glyph,
       u"音",
       {{u"jam1", {u"从言\r\n含一", u"乡音", u"说文"}}, {u"", {u"又读", u"", u"尔雅"}}}},
      {"candidate selection: every row of the character, empty notes left empty",
       Lookup::Candidate,
       u"音",
       {{u"jam1", {u"从言\r\n含一", u"乡音", u"说文"}},
        {u"jan1", {u"", u"知音", u""}},
        {u"", {u"又读", u"", u"尔雅"}}}},
      {"glyph lookup without a hit", Lookup::Glyph, u"空", {}},
      {"empty input", Lookup::Glyph, u"", {}},
      {"a reading lookup shows no hit on its own", Lookup::Reading, u"jam1", {}},
  };
  for (const StoreSource source : kStoreSources) {
    const dictionary::Store store = make_store(kRows, source);
    for (const auto& c : cases) {
      WindowState window;
      window.take_input(TextBox::Text1, c.input);
      window.take_input(TextBox::Text2, c.input);
      window.append(ListBox::List1, c.input);
      ASSERT_TRUE(window.take_selection(ListBox::List1, 0));
      EXPECT_EQ(shown_hits(look_up(c.lookup, store, window)), c.shown)
          << c.name << " (" << name_of(source) << ")";
    }
  }
}

TEST(NarrowedLookups, OverRowsHoldingEveryHitFindWhatTheWholeTableGives) {
  const dictionary::Store store = make_store(kRows);
  std::vector<dictionary::Row> all;
  for (const dictionary::Row row : store.rows()) all.push_back(row);
  for (const std::u16string input : {u"音", u"阴", u"空", u""}) {
    const Outcome selection = select_candidate(store, input);
    EXPECT_EQ(indexes_of(select_candidate(all, input)), indexes_of(selection));
    const Outcome glyph = glyph_lookup(store, input);
    const Outcome narrowed = glyph_lookup(selection.hits, input);
    EXPECT_EQ(indexes_of(narrowed), indexes_of(glyph));
    EXPECT_EQ(narrowed.prompt, glyph.prompt);
  }
  // Every row with a reading: row 3's is Null.
  const std::vector<dictionary::Row> with_reading = {all[0], all[1], all[2], all[4]};
  for (const std::u16string input : {u"JAM1", u"jan1", u"zzz", u""}) {
    const Outcome reading = reading_lookup(store, input);
    const Outcome narrowed = reading_lookup(with_reading, input);
    EXPECT_EQ(indexes_of(narrowed), indexes_of(reading));
    EXPECT_EQ(narrowed.prompt, reading.prompt);
  }
  EXPECT_EQ(indexes_of(reading_lookup(store, u"jam1")), (std::vector<std::size_t>{0, 1}))
      << "the row without a character is no candidate";
}

}  // namespace
}  // namespace velkaro::lookup::testing
