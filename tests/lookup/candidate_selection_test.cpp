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

// Row order matters, because the expected readings in List2 follow it. 行 has three rows whose
// notes are partly empty or Null, so its boxes are filled from different rows. The last two rows
// keep an empty glyph apart from a Null one.
const std::vector<FixtureRow> kRows = {
    {u"行", u"walk#go", u"xing2", u"", u"src#1"},
    {u"中", u"middle", u"zhong1", u"ex", u""},
    {u"行", u"", u"hang2", u"row#line", u""},
    {u"行", std::nullopt, u"Xing2", std::nullopt, std::nullopt},
    {u"空", u"", u"kong1", u"", u""},
    {u"空", std::nullopt, u"kong4", u"ex", u""},
    {u"无", u"n", std::nullopt, u"", u""},
    {u"", u"empty glyph", u"?", u"", u""},
    {std::nullopt, u"null glyph", u"!", u"", u""},
};

struct SelectionCase {
  std::string name;
  std::vector<std::u16string> list1;
  // An index into list1, or -1 for no selected item.
  int selected;
  std::vector<std::u16string> list2;
  std::u16string text3, text4, text5;
};

TEST(CandidateSelection, ShowsEveryRowOfTheSelectedCharacter) {
  const std::vector<SelectionCase> cases = {
      {"one row: its reading and its non-empty notes", {u"中"}, 0, {u"zhong1"}, u"middle", u"ex",
       u""},
      {"several rows: all readings, each box from the last row that has its note",
       {u"中", u"行"}, 1, {u"xing2", u"hang2", u"Xing2"}, u"walk\r\ngo", u"row\r\nline",
       u"src\r\n1"},
      {"rows with only empty or Null notes still give readings and examples", {u"空"}, 0,
       {u"kong1", u"kong4"}, u"", u"ex", u""},
      {"a character listed twice: the first item", {u"空", u"空"}, 0, {u"kong1", u"kong4"}, u"",
       u"ex", u""},
      {"a character listed twice: the second item", {u"空", u"空"}, 1, {u"kong1", u"kong4"}, u"",
       u"ex", u""},
      {"Null reading is listed as empty", {u"无"}, 0, {u""}, u"n", u"", u""},
      {"no item selected: only an empty glyph matches, never Null", {u"中"}, -1, {u"?"},
       u"empty glyph", u"", u""},
      {"a character not in the table", {u"龘"}, 0, {}, u"", u"", u""},
  };
  for (const StoreSource source : kStoreSources) {
    for (const SelectionCase& c : cases) {
      dictionary::Store store = make_store(kRows, source);
      WindowState window = window_with_earlier_results();
      window.clear(ListBox::List1);
      for (const std::u16string& item : c.list1) window.append(ListBox::List1, item);
      ASSERT_TRUE(window.take_selection(ListBox::List1, c.selected).has_value()) << c.name << " (" << name_of(source) << ")";

      fold(look_up(Lookup::Candidate, store, window), window);

      ExpectedWindow expected;
      expected.texts = {u"旧", u"jiu", c.text3, c.text4, c.text5};
      expected.list1 = c.list1;
      expected.list1_selected = c.selected;
      expected.list2 = c.list2;
      expect_state(window, expected, c.name + " (" + name_of(source) + ")");
    }
  }
}

TEST(CandidateSelection, OnAnEmptyTableEmptiesTheDetailsAndShowsNothing) {
  dictionary::Store store = make_store({});
  WindowState window = window_with_earlier_results();
  fold(look_up(Lookup::Candidate, store, window), window);

  ExpectedWindow expected;
  expected.texts = {u"旧", u"jiu", u"", u"", u""};
  expected.list1 = {u"旧", u"久"};
  expected.list1_selected = 1;
  expect_state(window, expected, "empty table");
}

TEST(CandidateSelection, AfterAReadingLookupEachSelectionReplacesTheLast) {
  dictionary::Store store = make_store({{u"甲", u"n1", u"ab", u"e1", u""},
                                        {u"乙", u"n2", u"AB", u"", u"s2"},
                                        {u"甲", u"", u"cd", u"", u""}});
  WindowState window;
  window.set_text(TextBox::Text2, u"aB");
  fold(look_up(Lookup::Reading, store, window), window);

  ExpectedWindow expected;
  expected.texts = {u"", u"aB", u"n1", u"e1", u""};
  expected.list1 = {u"甲", u"乙"};
  expected.list1_selected = 0;
  expected.list2 = {u"ab", u"cd"};  // every reading of the character, not only the one looked up
  ASSERT_TRUE(window.take_selection(ListBox::List1, 0).has_value());
  fold(look_up(Lookup::Candidate, store, window), window);
  expect_state(window, expected, "first selection");

  expected.texts = {u"", u"aB", u"n2", u"", u"s2"};
  expected.list1_selected = 1;
  expected.list2 = {u"AB"};
  ASSERT_TRUE(window.take_selection(ListBox::List1, 1).has_value());
  fold(look_up(Lookup::Candidate, store, window), window);
  expect_state(window, expected, "second selection");
}

}  // namespace
}  // namespace velkaro::lookup::testing
