// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which each lookup's outcome changes the window, seen in the fold's steps. The
// fixtures hold ASCII text only, so the record reads plainly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/fold.h"
#include "lookup/window_state.h"
#include "tests/lookup/fixture.h"

namespace velkaro::lookup::testing {
namespace {

// Checks the sequence of window changes each lookup makes, not only the state it ends in.
// RecordingWindow notes every set, clear, append and prompt as a line of text and passes it on to
// WindowState, so the lookup under test still works on a real window. Each case puts its input
// into the window without recording it, runs one operation and compares the record with the
// expected lines. This function turns text into those lines, with a question mark for each unit
// outside ASCII.
std::string ascii(std::u16string_view text) {
  std::string result;
  for (char16_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
  return result;
}

// Each step written out, as the cases below spell them.
std::vector<std::string> record_of(const std::vector<Step>& steps) {
  std::vector<std::string> record;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::SetText:
        record.push_back("set Text" + std::to_string(static_cast<int>(step.box) + 1) + " " +
                         ascii(step.text));
        break;
      case Step::Kind::ClearList:
        record.push_back("clear List" + std::to_string(static_cast<int>(step.list) + 1));
        break;
      case Step::Kind::AppendItem:
        record.push_back("append List" + std::to_string(static_cast<int>(step.list) + 1) + " " +
                         ascii(step.text));
        break;
      case Step::Kind::Prompt: record.push_back("prompt"); break;
    }
  }
  return record;
}

// The third row shares the glyph "g" but has empty notes: the glyph lookup skips it, while a
// candidate selection still lists "r2" and shows "x" and "y". "R1" differs from "r1" only in case,
// so a reading lookup finds both.
const std::vector<FixtureRow> kRows = {
    {u"g", u"a#b", u"r1", u"c#d", u"e"},
    {u"h", u"n", u"R1", u"", std::nullopt},
    {u"g", u"", u"r2", u"x", u"y"},
};

enum class Operation { Glyph, Reading, Selection };

struct OrderCase {
  std::string name;
  Operation operation;
  std::u16string input;  // Text1, Text2 or the only item of List1 (selected)
  std::vector<std::string> record;
};

TEST(OperationOrder, ClearingComesFirstThenEachHitInTableOrder) {
  const std::vector<OrderCase> cases = {
      {"glyph lookup with a hit",
       Operation::Glyph,
       u"g",
       {"set Text2 ", "set Text3 ", "set Text4 ", "set Text5 ", "clear List1", "clear List2",
        "set Text3 a#b", "set Text3 a\r\nb", "append List2 r1", "set Text4 c#d",
        "set Text4 c\r\nd", "set Text5 e", "set Text5 e"}},
      {"glyph lookup without a hit",
       Operation::Glyph,
       u"z",
       {"set Text2 ", "set Text3 ", "set Text4 ", "set Text5 ", "clear List1", "clear List2",
        "prompt"}},
      {"reading lookup with hits",
       Operation::Reading,
       u"r1",
       {"set Text1 ", "set Text3 ", "set Text4 ", "set Text5 ", "clear List1", "clear List2",
        "append List1 g", "append List1 h"}},
      {"reading lookup without a hit",
       Operation::Reading,
       u"r3",
       {"set Text1 ", "set Text3 ", "set Text4 ", "set Text5 ", "clear List1", "clear List2",
        "prompt"}},
      {"candidate selection",
       Operation::Selection,
       u"g",
       {"clear List2", "set Text3 ", "set Text4 ", "set Text5 ", "append List2 r1",
        "set Text3 a#b", "set Text3 a\r\nb", "set Text4 c#d", "set Text4 c\r\nd", "set Text5 e",
        "set Text5 e", "append List2 r2", "set Text4 x", "set Text4 x", "set Text5 y",
        "set Text5 y"}},
  };
  for (const OrderCase& c : cases) {
    dictionary::Store store = make_store(kRows);
    WindowState window;
    std::vector<std::string> record;
    switch (c.operation) {
      case Operation::Glyph:
        window.set_text(TextBox::Text1, c.input);
        record = record_of(steps(look_up(Lookup::Glyph, store, window)));
        break;
      case Operation::Reading:
        window.set_text(TextBox::Text2, c.input);
        record = record_of(steps(look_up(Lookup::Reading, store, window)));
        break;
      case Operation::Selection:
        window.append(ListBox::List1, c.input);
        ASSERT_TRUE(window.take_selection(ListBox::List1, 0).has_value());
        record = record_of(steps(look_up(Lookup::Candidate, store, window)));
        break;
    }
    EXPECT_EQ(record, c.record) << c.name;
  }
}

}  // namespace
}  // namespace velkaro::lookup::testing
