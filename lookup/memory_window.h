// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window kept in memory: five text boxes, two lists with a selection, and the texts of
// the prompts shown, in order. It serves velkaro-dict and the tests; a prompt returns at once.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lookup/window_operations.h"

namespace velkaro::lookup {

class MemoryWindow : public WindowOperations {
 public:
  std::u16string text(TextBox box) const override;
  void set_text(TextBox box, std::u16string_view text) override;

  void clear(ListBox list) override;
  void append(ListBox list, std::u16string_view item) override;
  int count(ListBox list) const override;
  std::u16string selected_text(ListBox list) const override;
  int selected_index(ListBox list) const override;
  std::u16string item(ListBox list, int index) const override;

  void prompt(std::u16string_view text) override;

  // Selects item `index` (from 0) of `list`; -1 selects nothing. Fails for any other index.
  Status select(ListBox list, int index);

  const std::vector<std::u16string>& items(ListBox list) const;
  const std::vector<std::u16string>& prompts() const noexcept { return prompts_; }

 private:
  struct List {
    std::vector<std::u16string> items;
    int selected = -1;
  };
  List& list_of(ListBox list) { return lists_[static_cast<std::size_t>(list)]; }
  const List& list_of(ListBox list) const { return lists_[static_cast<std::size_t>(list)]; }

  std::array<std::u16string, 5> texts_;
  std::array<List, 2> lists_;
  std::vector<std::u16string> prompts_;
};

}  // namespace velkaro::lookup
