// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window operations through which the lookups and the playback read and change the main
// window. The application implements them on its widgets; tests and tools keep them in memory.

#include <string>
#include <string_view>

namespace velkaro::lookup {

enum class TextBox { Text1, Text2, Text3, Text4, Text5 };
enum class ListBox { List1, List2 };

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // The whole text of a box; "" when it is empty.
  virtual std::u16string text(TextBox box) const = 0;
  virtual void set_text(TextBox box, std::u16string_view text) = 0;

  // Removes all items; afterwards no item is selected.
  virtual void clear(ListBox list) = 0;
  // Appends an item at the end, also when an equal one exists; the selection does not change.
  virtual void append(ListBox list, std::u16string_view item) = 0;
  virtual int count(ListBox list) const = 0;
  // The selected item's text; "" when no item is selected.
  virtual std::u16string selected_text(ListBox list) const = 0;
  // The selected item's position from 0; -1 when no item is selected.
  virtual int selected_index(ListBox list) const = 0;
  // The text of the item at `index` (0 <= index < count(list)).
  virtual std::u16string item(ListBox list, int index) const = 0;

  // The modal prompt: title 提示, the text, one OK button, no icon. Returns once it is closed.
  virtual void prompt(std::u16string_view text) = 0;
};

}  // namespace velkaro::lookup
