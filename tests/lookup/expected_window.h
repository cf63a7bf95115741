// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a lookup test checks of a window afterwards, compared field by field.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lookup/window_state.h"

namespace velkaro::lookup::testing {

// Fields a test leaves unset stand for empty texts, empty lists, no selection and no prompts, so
// an unexpected prompt fails the comparison too.
struct ExpectedWindow {
  std::array<std::u16string, 5> texts;  // Text1 … Text5
  std::vector<std::u16string> list1;
  int list1_selected = -1;
  std::vector<std::u16string> list2;
  std::vector<std::u16string> prompts;
};

inline ExpectedWindow state_of(const WindowState& window) {
  ExpectedWindow state;
  for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4,
                      TextBox::Text5}) {
    // The enumerator's value is the array index, so Text1 to Text5 have to be numbered 0 to 4.
    state.texts[static_cast<std::size_t>(box)] = window.text(box);
  }
  state.list1 = window.items(ListBox::List1);
  state.list1_selected = window.selected_index(ListBox::List1);
  state.list2 = window.items(ListBox::List2);
  state.prompts = window.prompts();
  return state;
}

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. The name leads each
// message because many cases share this helper.
inline void expect_state(const WindowState& window, const ExpectedWindow& expected,
                         const std::string& name) {
  const ExpectedWindow actual = state_of(window);
  for (std::size_t box = 0; box < actual.texts.size(); ++box) {
    EXPECT_EQ(actual.texts[box], expected.texts[box]) << name << ": Text" << box + 1;
  }
  EXPECT_EQ(actual.list1, expected.list1) << name << ": List1";
  EXPECT_EQ(actual.list1_selected, expected.list1_selected) << name << ": List1 selection";
  EXPECT_EQ(actual.list2, expected.list2) << name << ": List2";
  EXPECT_EQ(actual.prompts, expected.prompts) << name << ": prompts";
}

// A window that still shows the results of an earlier lookup, with one candidate selected.
inline WindowState window_with_earlier_results() {
  WindowState window;
  window.set_text(TextBox::Text1, u"旧");
  window.set_text(TextBox::Text2, u"jiu");
  window.set_text(TextBox::Text3, u"old notes");
  window.set_text(TextBox::Text4, u"old examples");
  window.set_text(TextBox::Text5, u"old sources");
  window.append(ListBox::List1, u"旧");
  window.append(ListBox::List1, u"久");
  // Comes after both items are appended, since index 1 is 久. EXPECT is used because ASSERT_TRUE
  // returns without a value and would not compile in a function that returns a window.
  EXPECT_TRUE(window.take_selection(ListBox::List1, 1).has_value());
  // A leftover reading, which shows whether the code under test empties List2.
  window.append(ListBox::List2, u"jiu3");
  return window;
}

}  // namespace velkaro::lookup::testing
