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

// Runs glyph_lookup on stores built from a few rows and compares the whole window afterwards. The
// input goes into Text1; a hit adds its reading to List2 and fills Text3 to Text5 with notes,
// examples and sources, while a miss empties them and leaves one prompt. Each case of the table
// runs against both store sources and starts from a window made by window_with_earlier_results, so
// that a box or list the lookup forgot to clear shows up as a difference. The second test covers
// empty input, which must change nothing but the prompt.
constexpr std::u16string_view kNotFound = u"未收录此汉字";

struct GlyphCase {
  std::string name;
  std::vector<FixtureRow> rows;
  std::u16string input;
  // Expected afterwards; Text1 keeps the input, Text2 and List1 are always empty.
  std::u16string text3, text4, text5;
  // One reading for each hit, in table order and with duplicates kept; a Null reading stands here
  // as an empty item.
  std::vector<std::u16string> list2;
  // Left out of the braces for a hit; a miss gives a trailing `true`, and then kNotFound is the
  // one prompt expected.
  bool not_found = false;
};

TEST(GlyphLookup, FindsRowsWithEqualGlyphAndNotes) {
  const std::vector<GlyphCase> cases = {
      {"one hit shows its notes in display form",
       {{u"天", u"形#音", u"tian1", u"例#一", std::nullopt}, {u"地", u"地注", u"di4", u"", u""}},
       u"天", u"形\r\n音", u"例\r\n一", u"", {u"tian1"}},
      {"two hits: notes from the last, examples from the only one that has them",
       {{u"行", u"first", u"xing2", u"ex1", u"src1"}, {u"行", u"second", u"hang2", u"", u""}},
       u"行", u"second", u"ex1", u"src1", {u"xing2", u"hang2"}},
      {"duplicate rows list their reading twice",
       {{u"天", u"n", u"tian1", u"", u""}, {u"天", u"n", u"tian1", u"", u""}},
       u"天", u"n", u"", u"", {u"tian1", u"tian1"}},
      {"matching glyph with empty or Null notes is skipped entirely",
       {{u"天", u"", u"a", u"ex", u"src"}, {u"天", std::nullopt, u"b", u"ex", u"src"},
        {u"天", u"kept", u"c", std::nullopt, std::nullopt}},
       u"天", u"kept", u"", u"", {u"c"}},
      {"only empty or Null notes: not found although the glyph is there",
       {{u"天", u"", u"a", u"ex", u"src"}, {u"天", std::nullopt, u"b", u"ex", u"src"}},
       u"天", u"", u"", u"", {}, true},
      {"a blank-only note counts as a note",
       {{u"天", u" ", u"tian1", u"", u""}}, u"天", u" ", u"", u"", {u"tian1"}},
      {"Null glyph is never a hit",
       {{std::nullopt, u"n", u"x", u"", u""}}, u"天", u"", u"", u"", {}, true},
      {"Null reading of a hit is listed as empty",
       {{u"天", u"n", std::nullopt, u"", u""}}, u"天", u"n", u"", u"", {u""}},
      {"letter case counts", {{u"A", u"n", u"a", u"", u""}}, u"a", u"", u"", u"", {}, true},
      {"trailing blank is not trimmed",
       {{u"天", u"n", u"t", u"", u""}}, u"天 ", u"", u"", u"", {}, true},
      {"leading blank is not trimmed",
       {{u"天", u"n", u"t", u"", u""}}, u" 天", u"", u"", u"", {}, true},
      {"two characters find only that pair",
       {{u"天", u"one", u"t", u"", u""}, {u"天地", u"pair", u"td", u"", u""}},
       u"天地", u"pair", u"", u"", {u"td"}},
      {"blanks find nothing but blanks",
       {{u"天", u"n", u"t", u"", u""}}, u"  ", u"", u"", u"", {}, true},
      {"blanks find a glyph made of the same blanks",
       {{u" ", u"one", u"a", u"", u""}, {u"  ", u"two", u"b", u"", u""}},
       u"  ", u"two", u"", u"", {u"b"}},
      {"full-width letter differs from half-width",
       {{u"\uFF21", u"n", u"t", u"", u""}}, u"A", u"", u"", u"", {}, true},
      {"character outside the BMP",
       {{u"\U00020000", u"ext#B", u"x1", u"", u"src"}, {u"\U00020001", u"other", u"x2", u"", u""}},
       u"\U00020000", u"ext\r\nB", u"", u"src", {u"x1"}},
      {"empty table", {}, u"天", u"", u"", u"", {}, true},
  };
  for (const StoreSource source : kStoreSources) {
    for (const GlyphCase& c : cases) {
      dictionary::Store store = make_store(c.rows, source);
      WindowState window = window_with_earlier_results();
      window.set_text(TextBox::Text1, c.input);

      fold(look_up(Lookup::Glyph, store, window), window);

      ExpectedWindow expected;
      expected.texts = {c.input, u"", c.text3, c.text4, c.text5};
      expected.list2 = c.list2;
      if (c.not_found) expected.prompts = {std::u16string(kNotFound)};
      expect_state(window, expected, c.name + " (" + name_of(source) + ")");
    }
  }
}

TEST(GlyphLookup, EmptyInputOnlyPrompts) {
  dictionary::Store store = make_store({{u"", u"n", u"t", u"", u""}});
  WindowState window = window_with_earlier_results();
  window.set_text(TextBox::Text1, u"");
  ExpectedWindow expected = state_of(window);
  expected.prompts = {u"请输入一个汉字"};

  fold(look_up(Lookup::Glyph, store, window), window);

  expect_state(window, expected, "empty Text1 (a row with an empty glyph is not looked up)");
}

}  // namespace
}  // namespace velkaro::lookup::testing
