// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Form1 as its widgets show it, for the widget tests: every read comes from the widgets, and a
// change is drawn into them the way the window draws its state (FormWidgets).

#include <QWidget>
#include <string>
#include <string_view>

#include "app/form_widgets.h"
#include "lookup/window_state.h"

namespace velkaro::app::testing {

class ShownForm {
 public:
  // `form`, the main window, outlives this.
  explicit ShownForm(QWidget& form);

  // A line box's text; a multi-line box's every character as held, each paragraph break as CR LF.
  std::u16string text(lookup::TextBox box) const;
  int count(lookup::ListBox list) const;
  // "" outside the list.
  std::u16string item(lookup::ListBox list, int index) const;
  // -1 when no item is selected.
  int selected_index(lookup::ListBox list) const;
  // "" when no item is selected.
  std::u16string selected_text(lookup::ListBox list) const;

  void set_text(lookup::TextBox box, std::u16string_view text);
  void append(lookup::ListBox list, std::u16string_view item);
  void clear(lookup::ListBox list);

 private:
  // The state of `list` as the widget shows it, its items and selection.
  lookup::WindowState list_state(lookup::ListBox list) const;
  void draw(lookup::WindowState& state);

  FormControls controls_;
};

}  // namespace velkaro::app::testing
