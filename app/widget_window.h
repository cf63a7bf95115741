// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window operations on Form1's widgets.

#include <QStringList>
#include <array>
#include <optional>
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
  // One operation's changes in one frame. While a batch is open, the operations change and read
  // a copy of what they touch, which gives back exactly what the widgets would; the widgets take
  // the final state once, when the batch closes, and before a prompt shows the window.
  class Batch {
   public:
    explicit Batch(WidgetWindow& window);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    WidgetWindow& window_;
  };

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
  void show_text(lookup::TextBox box, std::u16string_view text);
  // Gives the widgets what the open batch holds.
  void flush();

  // A list's changes in a batch: emptied first or not, then these items appended.
  struct PendingList {
    bool cleared = false;
    QStringList appended;
  };
  const PendingList* pending(lookup::ListBox list) const;
  PendingList& pending_for_change(lookup::ListBox list);

  FormControls controls_;
  bool batch_open_ = false;
  std::array<std::optional<std::u16string>, 5> pending_texts_;  // as text() gives them back
  std::array<std::optional<PendingList>, 2> pending_lists_;
};

}  // namespace velkaro::app
