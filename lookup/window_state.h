// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's state as a value: the five boxes, the two lists with their selections, and
// the prompts raised. A lookup's outcome is folded into it step by step (lookup/fold.h); each
// face (the program's widgets, velkaro-dict's JSON, the web edition) copies what the user typed
// and selected into it, folds an outcome, and draws it afterwards, so every face shows the same
// by construction.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::lookup {

enum class TextBox { Text1, Text2, Text3, Text4, Text5 };
enum class ListBox { List1, List2 };
inline constexpr std::array<TextBox, 5> kTextBoxes = {TextBox::Text1, TextBox::Text2, TextBox::Text3,
                                                      TextBox::Text4, TextBox::Text5};
// The details boxes of 形音义, 例 and 相关典籍, in that order.
inline constexpr std::array<TextBox, 3> kDetailsBoxes = {TextBox::Text3, TextBox::Text4,
                                                         TextBox::Text5};

// The names every face gives the boxes and lists: Text1 … Text5, List1 and List2.
constexpr std::string_view box_name(TextBox box) noexcept {
  constexpr std::array<std::string_view, 5> names = {"Text1", "Text2", "Text3", "Text4", "Text5"};
  return names[static_cast<std::size_t>(box)];
}
constexpr std::string_view list_name(ListBox list) noexcept {
  return list == ListBox::List1 ? "List1" : "List2";
}

// One change of the window, as a lookup's steps make them.
struct Step {
  enum class Kind : std::uint8_t {
    SetText,     // `box` set to `text`
    ClearList,   // every item of `list` removed; afterwards no item is selected
    AppendItem,  // `text` appended to `list`, also when an equal item exists; the selection stays
    Prompt,      // the modal prompt: title 提示, `text`, one OK button, no icon
  };
  Kind kind;
  TextBox box = TextBox::Text1;
  ListBox list = ListBox::List1;
  std::u16string text;
};

// What a box holds after it is set to `text`. A line box (Text1, Text2) holds any text as it
// is. A multi-line box (Text3–Text5) starts a new paragraph at CR LF, lone CR, lone LF, U+2029
// and the frame marks U+FDD0 and U+FDD1, and gives each paragraph break back as CR LF.
std::u16string as_box_holds(TextBox box, std::u16string_view text);

class WindowState {
 public:
  // The whole text of a box; "" when it is empty.
  std::u16string text(TextBox box) const;
  void set_text(TextBox box, std::u16string_view text);

  void clear(ListBox list);
  void append(ListBox list, std::u16string_view item);
  int count(ListBox list) const;
  // The selected item's text; "" when no item is selected.
  std::u16string selected_text(ListBox list) const;
  // The selected item's position from 0; -1 when no item is selected.
  int selected_index(ListBox list) const;
  // The text of the item at `index`; "" for an index outside the list.
  std::u16string item(ListBox list, int index) const;

  // Records the prompt, then hands it to the face's prompt handler, if one is set.
  void prompt(std::u16string_view text);

  // Makes the change `step` names.
  void apply(const Step& step);
  // The same, taking the step's text.
  void apply(Step&& step);

  // What a face copies in before an operation: what the user typed into a box and which item
  // the user selected (-1: none). The face already shows both, so neither counts as a change.
  void take_input(TextBox box, std::u16string_view text);
  // Fails, changing nothing, for an index that is neither -1 nor an item's.
  Status take_selection(ListBox list, int index);

  // The boxes and lists that operations changed since the face last drew the state.
  struct Changes {
    std::array<bool, 5> boxes{};
    std::array<bool, 2> lists{};
    bool box(TextBox b) const { return boxes[static_cast<std::size_t>(b)]; }
    bool list(ListBox l) const { return lists[static_cast<std::size_t>(l)]; }
  };
  // Gives the changes and forgets them, with the prompts recorded so far: the face has drawn.
  Changes take_changes();

  // Called at each prompt, after it is recorded; the program draws the state and shows a modal
  // box there, so the prompt sees the window as the operation has left it so far.
  void set_prompt_handler(std::function<void(std::u16string_view)> handler);

  const std::u16string& box_text(TextBox box) const;
  const std::vector<std::u16string>& items(ListBox list) const;
  // The prompts raised since the state was made or last drawn (take_changes), in order.
  const std::vector<std::u16string>& prompts() const noexcept { return prompts_; }

 private:
  struct List {
    std::vector<std::u16string> items;
    int selected = -1;
  };
  List& list_of(ListBox list) { return lists_[static_cast<std::size_t>(list)]; }
  const List& list_of(ListBox list) const { return lists_[static_cast<std::size_t>(list)]; }

  // Sets `box` to `text`, taking it as it is when the box holds it unchanged.
  void hold(TextBox box, std::u16string&& text);

  std::array<std::u16string, 5> texts_;
  std::array<List, 2> lists_;
  std::vector<std::u16string> prompts_;
  Changes changes_;
  std::function<void(std::u16string_view)> prompt_handler_;
};

}  // namespace velkaro::lookup
