#pragma once
// The window operations on Form1's widgets.

#include <string>
#include <string_view>

#include "lookup/window_operations.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace velkaro::app {

// The widgets behind the operations; the window that owns them outlives this object.
struct FormControls {
  QWidget* form;
  QLineEdit* text1;
  QLineEdit* text2;
  QPlainTextEdit* text3;
  QPlainTextEdit* text4;
  QPlainTextEdit* text5;
  QListWidget* list1;
  QListWidget* list2;
};

class WidgetWindow final : public lookup::WindowOperations {
 public:
  explicit WidgetWindow(FormControls controls) : controls_(controls) {}

  // A multi-line box shows CR LF as one line break and gives its line breaks back as CR LF.
  std::u16string text(lookup::TextBox box) const override;
  void set_text(lookup::TextBox box, std::u16string_view text) override;

  // Neither clearing nor appending counts as a selection by the user: the lists' signals are
  // held meanwhile, so no Click handler runs.
  void clear(lookup::ListBox list) override;
  void append(lookup::ListBox list, std::u16string_view item) override;
  int count(lookup::ListBox list) const override;
  std::u16string selected_text(lookup::ListBox list) const override;
  int selected_index(lookup::ListBox list) const override;
  std::u16string item(lookup::ListBox list, int index) const override;

  void prompt(std::u16string_view text) override;

 private:
  QLineEdit* line_box(lookup::TextBox box) const;
  QPlainTextEdit* multi_line_box(lookup::TextBox box) const;
  QListWidget* list_widget(lookup::ListBox list) const;

  FormControls controls_;
};

}  // namespace velkaro::app
