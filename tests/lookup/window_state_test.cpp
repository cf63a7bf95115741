// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/window_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::lookup {
namespace {

// Checks WindowState without any lookup: the lists and their selection, the line-break rule of the
// text boxes, the record of changes and the prompts. Two sides use the class. Operations change it
// through set_text, append, clear and prompt, while the face copies in what the user did through
// take_input and take_selection and fetches what it has to redraw through take_changes.
TEST(WindowState, ListsKeepDuplicatesAndClearingDropsTheSelection) {
  WindowState window;
  window.append(ListBox::List1, u"中");
  window.append(ListBox::List1, u"中");
  // Index 1 is the second of two equal items, so the later checks can tell it from the first.
  ASSERT_TRUE(window.take_selection(ListBox::List1, 1).has_value());
  window.append(ListBox::List1, u"天");
  EXPECT_EQ(window.count(ListBox::List1), 3);
  EXPECT_EQ(window.selected_index(ListBox::List1), 1) << "appending keeps the selection";
  EXPECT_EQ(window.selected_text(ListBox::List1), u"中");
  EXPECT_EQ(window.item(ListBox::List1, 2), u"天");
  EXPECT_EQ(window.count(ListBox::List2), 0) << "the lists are separate";

  window.clear(ListBox::List1);
  EXPECT_EQ(window.count(ListBox::List1), 0);
  EXPECT_EQ(window.selected_index(ListBox::List1), -1);
  EXPECT_EQ(window.selected_text(ListBox::List1), u"");
}

TEST(WindowState, SelectAcceptsAnItemOrNothingAndRejectsOtherIndexes) {
  WindowState window;
  window.append(ListBox::List1, u"中");
  ASSERT_TRUE(window.take_selection(ListBox::List1, 0).has_value());
  ASSERT_TRUE(window.take_selection(ListBox::List1, -1).has_value());
  EXPECT_EQ(window.selected_index(ListBox::List1), -1);
  // One item allows -1 and 0 only; these are the nearest values outside on either side.
  for (int bad : {1, -2}) {
    const Status status = window.take_selection(ListBox::List1, bad);
    ASSERT_FALSE(status.has_value()) << bad;
    EXPECT_EQ(status.error().code, ErrorCode::InvalidInput);
    EXPECT_NE(status.error().message.find("holds 1 item"), std::string::npos)
        << status.error().message;
  }
  EXPECT_EQ(window.selected_index(ListBox::List1), -1) << "a rejected index changes nothing";
}

TEST(WindowState, MultiLineBoxesHoldEveryParagraphBreakAsCrLfAndLineBoxesHoldTextAsItIs) {
  // CR LF counts as one break and is matched before a lone CR or LF. In "a\r\r\nb\n\r" the first
  // CR stands alone, the next two units are a pair, and the final LF and CR are two separate
  // breaks, which gives two breaks after "a" and two after "b". U+2028 is a line break, not a
  // paragraph break, and stays. The NUL case needs its length, 7, or the string would end at
  // "nul".
  const struct {
    std::u16string text;
    std::u16string multi_line;
  } cases[] = {
      {u"", u""},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\nb", u"a\r\nb"},
      {u"a\rb", u"a\r\nb"},
      {u"a\r\r\nb\n\r", u"a\r\n\r\nb\r\n\r\n"},
      {u"a\n\r\nb", u"a\r\n\r\nb"},
      {u"a\u2029b\uFDD0c\uFDD1d", u"a\r\nb\r\nc\r\nd"},
      {u"a\u2028b\u00A0\t#", u"a\u2028b\u00A0\t#"},
      {std::u16string(u"nul\0end", 7), std::u16string(u"nul\0end", 7)},
  };
  for (const auto& c : cases) {
    WindowState window;
    for (TextBox box : {TextBox::Text1, TextBox::Text2}) {
      window.set_text(box, c.text);
      EXPECT_EQ(window.text(box), c.text);
    }
    for (TextBox box : {TextBox::Text3, TextBox::Text4, TextBox::Text5}) {
      window.set_text(box, c.text);
      EXPECT_EQ(window.text(box), c.multi_line);
      // Input from the user goes by another path than set_text and has to arrive at the same
      // stored form.
      window.take_input(box, c.text);
      EXPECT_EQ(window.text(box), c.multi_line) << "typed text follows the same rule";
    }
  }
}

TEST(WindowState, ChangesNameWhatOperationsChangedAndNotWhatTheFaceCopiedIn) {
  WindowState window;
  window.take_input(TextBox::Text1, u"音");
  window.append(ListBox::List1, u"音");
  ASSERT_TRUE(window.take_selection(ListBox::List1, 0));
  // Hands over the changes collected so far and starts afresh, so each call covers only what
  // happened since the last one.
  WindowState::Changes changes = window.take_changes();
  EXPECT_FALSE(changes.box(TextBox::Text1)) << "the face already shows what the user typed";
  EXPECT_TRUE(changes.list(ListBox::List1));
  EXPECT_FALSE(changes.list(ListBox::List2));

  window.set_text(TextBox::Text4, u"例");
  window.clear(ListBox::List2);
  window.prompt(u"无此读音");
  EXPECT_EQ(window.prompts(), std::vector<std::u16string>{u"无此读音"});
  changes = window.take_changes();
  EXPECT_TRUE(changes.box(TextBox::Text4));
  EXPECT_FALSE(changes.box(TextBox::Text3));
  EXPECT_TRUE(changes.list(ListBox::List2));
  EXPECT_FALSE(changes.list(ListBox::List1));
  // Taking the changes empties the prompts as well, so a prompt has to be read before take_changes
  // is called.
  EXPECT_TRUE(window.prompts().empty()) << "drawn with the rest";
  changes = window.take_changes();
  EXPECT_FALSE(changes.box(TextBox::Text4) || changes.list(ListBox::List2)) << "taken once";
}

TEST(WindowState, APromptIsRecordedThenHandedToTheFace) {
  WindowState window;
  std::vector<std::u16string> seen;
  // The handler runs inside prompt(), and by then the text must already be the last entry, so that
  // a face may read prompts() from it.
  window.set_prompt_handler([&](std::u16string_view text) {
    seen.emplace_back(text);
    EXPECT_EQ(window.prompts().back(), text) << "recorded first";
  });
  window.prompt(u"请输入拼音");
  EXPECT_EQ(seen, std::vector<std::u16string>{u"请输入拼音"});
}

TEST(WindowState, AnItemOutsideTheListIsEmpty) {
  WindowState window;
  window.append(ListBox::List2, u"jam1");
  // Just below, just above and far above the only valid index, 0.
  for (int index : {-1, 1, 7}) EXPECT_EQ(window.item(ListBox::List2, index), u"") << index;
}

}  // namespace
}  // namespace velkaro::lookup
