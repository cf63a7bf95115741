// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/fold.h"
#include "lookup/window_state.h"
#include "tests/lookup/fixture.h"
#include "tests/lookup/expected_window.h"

namespace velkaro::lookup::testing {
namespace {

// Runs reading_lookup on small stores and compares the whole window afterwards. The input goes
// into Text2, and the glyphs of the rows whose reading matches, in any letter case, are expected
// in List1 in table order; no candidate means one prompt. Every case runs against both store
// sources and a window with earlier results, which the lookup has to clear. These rows serve
// several cases: three readings differ only in case, one only in its tone digit, and Null or empty
// notes do not keep a row out.
const std::vector<FixtureRow> kSharedReading = {
    {u"中", u"n1", u"zhong1", u"e1", u"s1"},
    {u"钟", u"", u"Zhong1", u"", u""},
    {u"天", u"n3", u"tian1", u"", u""},
    {u"终", std::nullopt, u"ZHONG1", std::nullopt, std::nullopt},
    {u"重", u"n5", u"zhong4", u"", u""},
};

struct ReadingCase {
  std::string name;
  std::vector<FixtureRow> rows;
  std::u16string input;
  std::vector<std::u16string> list1;  // empty: "无此读音" is shown
};

TEST(ReadingLookup, ListsCharactersWhoseReadingMatchesInAnyLetterCase) {
  const std::vector<ReadingCase> cases = {
      {"lower case input", kSharedReading, u"zhong1", {u"中", u"钟", u"终"}},
      {"upper case input", kSharedReading, u"ZHONG1", {u"中", u"钟", u"终"}},
      {"mixed case input", kSharedReading, u"zHoNg1", {u"中", u"钟", u"终"}},
      {"digits must match", kSharedReading, u"zhong", {}},
      {"trailing blank is not trimmed", kSharedReading, u"zhong1 ", {}},
      {"leading blank is not trimmed", kSharedReading, u" zhong1", {}},
      {"blanks find nothing", kSharedReading, u"   ", {}},
      {"blanks find a reading made of the same blanks",
       {{u"空", u"n", u" ", u"", u""}, {u"白", u"n", u"  ", u"", u""}}, u"  ", {u"白"}},
      {"same character and reading twice, and once in another case",
       {{u"中", u"n", u"zhong1", u"", u""}, {u"中", u"n", u"zhong1", u"", u""},
        {u"中", u"n", u"ZHONG1", u"", u""}},
       u"zhong1", {u"中", u"中", u"中"}},
      {"Null reading is not a hit",
       {{u"中", u"n", std::nullopt, u"", u""}, {u"钟", u"n", u"a", u"", u""}}, u"a", {u"钟"}},
      {"Null glyph of a hit adds no candidate",
       {{std::nullopt, u"n", u"a", u"", u""}, {u"钟", u"n", u"a", u"", u""}}, u"a", {u"钟"}},
      {"a hit with only a Null glyph is not found", {{std::nullopt, u"n", u"a", u"", u""}}, u"a",
       {}},
      {"empty glyph of a hit is a candidate", {{u"", u"n", u"a", u"", u""}}, u"a", {u""}},
      {"tone-marked letters fold too",
       {{u"绿", u"n", u"l\u01DC", u"", u""}, {u"吕", u"n", u"L\u01DA", u"", u""}}, u"L\u01DB",
       {u"绿"}},
      {"full-width letters fold among themselves only",
       {{u"甲", u"n", u"\uFF41", u"", u""}, {u"乙", u"n", u"a", u"", u""}}, u"\uFF21", {u"甲"}},
      {"character outside the BMP", {{u"\U0002A6A5", u"n", u"ge2", u"", u""}}, u"GE2",
       {u"\U0002A6A5"}},
      {"empty table", {}, u"zhong1", {}},
  };
  for (const StoreSource source : kStoreSources) {
    for (const ReadingCase& c : cases) {
      dictionary::Store store = make_store(c.rows, source);
      WindowState window = window_with_earlier_results();
      window.set_text(TextBox::Text2, c.input);

      fold(look_up(Lookup::Reading, store, window), window);

      ExpectedWindow expected;
      expected.texts = {u"", c.input, u"", u"", u""};
      expected.list1 = c.list1;
      if (c.list1.empty()) expected.prompts = {u"无此读音"};
      expect_state(window, expected, c.name + " (" + name_of(source) + ")");
    }
  }
}

TEST(ReadingLookup, EmptyInputOnlyPrompts) {
  dictionary::Store store = make_store({{u"中", u"n", u"", u"", u""}});
  WindowState window = window_with_earlier_results();
  window.set_text(TextBox::Text2, u"");
  ExpectedWindow expected = state_of(window);
  expected.prompts = {u"请输入拼音"};

  fold(look_up(Lookup::Reading, store, window), window);

  expect_state(window, expected, "empty Text2 (a row with an empty reading is not looked up)");
}

}  // namespace
}  // namespace velkaro::lookup::testing
