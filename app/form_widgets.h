// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Form1's widgets as a face of the window state: they hand the state what the user typed and
// selected, and draw what an operation changed, once.

#include "lookup/window_state.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace velkaro::app {

// The widgets; the window that owns them outlives every object that holds them.
struct FormControls {
  QLineEdit* text1;
  QLineEdit* text2;
  QPlainTextEdit* text3;
  QPlainTextEdit* text4;
  QPlainTextEdit* text5;
  QListWidget* list1;
  QListWidget* list2;
};

class FormWidgets {
 public:
  explicit FormWidgets(FormControls controls) : controls_(controls) {}

  // What the lookups read: Text1 and Text2 as the user left them and the lists' selections,
  // into `state`.
  void copy_input_into(lookup::WindowState& state) const;

  // Gives the boxes and lists that `changes` names what `state` holds. A multi-line box is
  // handed its CR LF pairs as LF, so each is one line break and reads back as the state holds it.
  // Drawing a list is no selection by the user: the lists' signals are held meanwhile.
  void draw(const lookup::WindowState& state, const lookup::WindowState::Changes& changes);

 private:
  QLineEdit* line_box(lookup::TextBox box) const;
  QPlainTextEdit* multi_line_box(lookup::TextBox box) const;
  QListWidget* list_widget(lookup::ListBox list) const;

  FormControls controls_;
};

}  // namespace velkaro::app
