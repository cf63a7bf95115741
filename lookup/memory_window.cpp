// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/memory_window.h"

#include <cassert>

namespace velkaro::lookup {

// Keeps the window's state in plain containers, with each enumerator's value as the array index.
// Callers fill boxes and lists through the overrides, stand in for the user with select, and read
// the outcome back from items and prompts. A stored selection stays valid because append only adds
// at the end and clear resets it.
std::u16string MemoryWindow::text(TextBox box) const {
  return texts_[static_cast<std::size_t>(box)];
}

void MemoryWindow::set_text(TextBox box, std::u16string_view text) {
  texts_[static_cast<std::size_t>(box)] = text;
}

// Assigning a fresh List drops the selection together with the items, so no index outlives its
// item.
void MemoryWindow::clear(ListBox list) { list_of(list) = List{}; }

void MemoryWindow::append(ListBox list, std::u16string_view item) {
  list_of(list).items.emplace_back(item);
}

int MemoryWindow::count(ListBox list) const {
  return static_cast<int>(list_of(list).items.size());
}

std::u16string MemoryWindow::selected_text(ListBox list) const {
  const List& l = list_of(list);
  return l.selected < 0 ? std::u16string() : l.items[static_cast<std::size_t>(l.selected)];
}

int MemoryWindow::selected_index(ListBox list) const { return list_of(list).selected; }

std::u16string MemoryWindow::item(ListBox list, int index) const {
  const List& l = list_of(list);
  // Unlike select, -1 is out of range here.
  assert(index >= 0 && index < count(list));
  return l.items[static_cast<std::size_t>(index)];
}

void MemoryWindow::prompt(std::u16string_view text) { prompts_.emplace_back(text); }

Status MemoryWindow::select(ListBox list, int index) {
  List& l = list_of(list);
  // With two items, -1, 0 and 1 pass and 2 fails; an empty list takes only -1. Failure keeps the
  // earlier selection.
  if (index < -1 || index >= count(list)) {
    return Error{ErrorCode::InvalidInput,
                 "no item " + std::to_string(index) + " to select: the list holds " +
                     std::to_string(l.items.size()) + (l.items.size() == 1 ? " item" : " items") +
                     " (use -1 to select nothing)"};
  }
  l.selected = index;
  return Done{};
}

const std::vector<std::u16string>& MemoryWindow::items(ListBox list) const {
  return list_of(list).items;
}

}  // namespace velkaro::lookup
