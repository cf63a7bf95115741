// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/memory_window.h"

#include <gtest/gtest.h>

namespace velkaro::lookup {
namespace {

// Checks MemoryWindow by itself, with no store or lookup: its two lists, their selection, and the
// refusal of a bad index.
TEST(MemoryWindow, ListsKeepDuplicatesAndClearingDropsTheSelection) {
  MemoryWindow window;
  window.append(ListBox::List1, u"中");
  window.append(ListBox::List1, u"中");
  // The second of two equal items is selected, so the index shows which one it is; the text alone
  // could not.
  ASSERT_TRUE(window.select(ListBox::List1, 1).has_value());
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

TEST(MemoryWindow, SelectAcceptsAnItemOrNothingAndRejectsOtherIndexes) {
  MemoryWindow window;
  window.append(ListBox::List1, u"中");
  ASSERT_TRUE(window.select(ListBox::List1, 0).has_value());
  ASSERT_TRUE(window.select(ListBox::List1, -1).has_value());
  EXPECT_EQ(window.selected_index(ListBox::List1), -1);
  // With one item the valid indexes are -1 (nothing) and 0, so 1 is the first one too high and -2
  // the first one too low.
  for (int bad : {1, -2}) {
    const Status status = window.select(ListBox::List1, bad);
    ASSERT_FALSE(status.has_value()) << bad;
    EXPECT_EQ(status.error().code, ErrorCode::InvalidInput);
    // The message has to say how many items there are, not just that the index is wrong.
    EXPECT_NE(status.error().message.find("holds 1 item"), std::string::npos)
        << status.error().message;
  }
  EXPECT_EQ(window.selected_index(ListBox::List1), -1) << "a rejected index changes nothing";
}

}  // namespace
}  // namespace velkaro::lookup
