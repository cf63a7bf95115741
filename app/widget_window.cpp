// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widget_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringView>
#include <QTextDocument>
#include <cassert>

#include "app/prompt.h"

namespace velkaro::app {
namespace {

// Carries the lookups' reads and writes of text boxes and lists to the Qt widgets, at once or
// gathered in a batch. While a Batch lives, set_text(), clear() and append() only record changes,
// and the reading methods answer as if these had been made. flush() puts them into the widgets
// when the batch ends or a prompt comes up. Pending changes lie in one slot for each box or list,
// found by its enum value.
std::size_t index_of(lookup::TextBox box) { return static_cast<std::size_t>(box); }
std::size_t index_of(lookup::ListBox list) { return static_cast<std::size_t>(list); }

// The text handed to a multi-line box: its CR LF pairs as LF, so each is one line break.
QString for_multi_line_box(std::u16string_view text) {
  QString shown = QStringView(text).toString();
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

// What a multi-line box gives back once it has been handed `shown`: it starts a new paragraph
// at CR LF, LF, CR, U+2029 and the frame marks U+FDD0 and U+FDD1, and each paragraph break
// reads as CR LF.
std::u16string as_multi_line_box_holds(const QString& shown) {
  // Lets text() give the same answer during a batch as after it: "a\nb" is held as "a\r\nb".
  std::u16string held;
  held.reserve(static_cast<std::size_t>(shown.size()));
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const char16_t unit = shown[i].unicode();
    // Pairs can still occur here: "\r\r\n" has become "\r\n" in for_multi_line_box(), and that is
    // one break.
    if (unit == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n') ++i;
    if (unit == u'\r' || unit == u'\n' || unit == u'\u2029' || unit == u'\uFDD0' ||
        unit == u'\uFDD1') {
      held += u"\r\n";
    } else {
      held += unit;
    }
  }
  return held;
}

}  // namespace

WidgetWindow::Batch::Batch(WidgetWindow& window) : window_(window) {
  assert(!window_.batch_open_ && "batches do not nest");
  window_.batch_open_ = true;
}

// Flushes first and lowers the flag after. The window must outlive the batch, which holds a
// reference to it.
WidgetWindow::Batch::~Batch() {
  window_.flush();
  window_.batch_open_ = false;
}

// Null means a multi-line box, and callers choose by that. A box that neither this nor
// multi_line_box() knows would make text() and show_text() follow a null pointer.
QLineEdit* WidgetWindow::line_box(lookup::TextBox box) const {
  switch (box) {
    case lookup::TextBox::Text1: return controls_.text1;
    case lookup::TextBox::Text2: return controls_.text2;
    default: return nullptr;
  }
}

QPlainTextEdit* WidgetWindow::multi_line_box(lookup::TextBox box) const {
  switch (box) {
    case lookup::TextBox::Text3: return controls_.text3;
    case lookup::TextBox::Text4: return controls_.text4;
    case lookup::TextBox::Text5: return controls_.text5;
    default: return nullptr;
  }
}

QListWidget* WidgetWindow::list_widget(lookup::ListBox list) const {
  return list == lookup::ListBox::List1 ? controls_.list1 : controls_.list2;
}

// Null when nothing is pending. Reading goes through here so that it creates no entry; writing
// uses pending_for_change().
const WidgetWindow::PendingList* WidgetWindow::pending(lookup::ListBox list) const {
  const std::optional<PendingList>& changes = pending_lists_[index_of(list)];
  return changes ? &*changes : nullptr;
}

WidgetWindow::PendingList& WidgetWindow::pending_for_change(lookup::ListBox list) {
  std::optional<PendingList>& changes = pending_lists_[index_of(list)];
  if (!changes) changes.emplace();
  return *changes;
}

std::u16string WidgetWindow::text(lookup::TextBox box) const {
  // A pending text wins over the widget, which still shows the old one.
  if (const auto& held = pending_texts_[index_of(box)]) return *held;
  if (const QLineEdit* line = line_box(box)) return line->text().toStdU16String();
  // The raw text keeps every character as typed or set; only the paragraph breaks are mapped.
  QString raw = multi_line_box(box)->document()->toRawText();
  // The raw text marks a paragraph break with U+2029; the lookups get CR LF for it.
  raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return raw.toStdU16String();
}

void WidgetWindow::set_text(lookup::TextBox box, std::u16string_view text) {
  // In a batch a later text replaces the pending one, so the widget gets only the last.
  if (!batch_open_) {
    show_text(box, text);
    return;
  }
  // A line box holds any text as it is.
  pending_texts_[index_of(box)] = line_box(box) != nullptr
                                      ? std::u16string(text)
                                      : as_multi_line_box_holds(for_multi_line_box(text));
}

void WidgetWindow::show_text(lookup::TextBox box, std::u16string_view text) {
  if (QLineEdit* line = line_box(box)) {
    line->setText(QStringView(text).toString());
    return;
  }
  multi_line_box(box)->setPlainText(for_multi_line_box(text));
}

void WidgetWindow::clear(lookup::ListBox list) {
  if (batch_open_) {
    // Drops what was appended before: append a, clear, append b leaves `cleared` set and only b.
    pending_for_change(list) = PendingList{true, {}};
    return;
  }
  QListWidget* widget = list_widget(list);
  // Keeps the list's own signals, such as a change of selection, from reaching handlers during the
  // change. The model is a separate object and still updates the view.
  const QSignalBlocker hold(widget);
  widget->clear();
}

void WidgetWindow::append(lookup::ListBox list, std::u16string_view item) {
  if (batch_open_) {
    pending_for_change(list).appended.append(QStringView(item).toString());
    return;
  }
  QListWidget* widget = list_widget(list);
  const QSignalBlocker hold(widget);
  widget->addItem(QStringView(item).toString());
}

int WidgetWindow::count(lookup::ListBox list) const {
  // With 5 items shown and 2 appended the count is 7, or 2 if the list was cleared first.
  const PendingList* changes = pending(list);
  if (changes == nullptr) return list_widget(list)->count();
  return (changes->cleared ? 0 : list_widget(list)->count()) +
         static_cast<int>(changes->appended.size());
}

std::u16string WidgetWindow::selected_text(lookup::ListBox list) const {
  const int index = selected_index(list);
  return index < 0 ? std::u16string() : item(list, index);
}

int WidgetWindow::selected_index(lookup::ListBox list) const {
  // Emptying a list leaves nothing selected; appending keeps the selection.
  if (const PendingList* changes = pending(list); changes != nullptr && changes->cleared) return -1;
  const QListWidget* widget = list_widget(list);
  const QList<QListWidgetItem*> selected = widget->selectedItems();
  return selected.isEmpty() ? -1 : widget->row(selected.front());
}

// Appended items are numbered on from the shown ones: with 3 shown and 2 appended, index 3 is the
// first appended, 4 the second and 5 gives "". After a pending clear the appended ones start at 0.
std::u16string WidgetWindow::item(lookup::ListBox list, int index) const {
  const QListWidget* widget = list_widget(list);
  const PendingList* changes = pending(list);
  const int shown = changes != nullptr && changes->cleared ? 0 : widget->count();
  if (index >= shown && changes != nullptr && index - shown < changes->appended.size()) {
    return changes->appended[index - shown].toStdU16String();
  }
  // Out of range gives "" rather than a dangling item.
  const QListWidgetItem* entry = index < shown ? widget->item(index) : nullptr;
  return entry == nullptr ? std::u16string() : entry->text().toStdU16String();
}

void WidgetWindow::prompt(std::u16string_view text) {
  // The user sees the changes made so far behind the box. An open batch stays open and gathers
  // what follows.
  flush();
  show_prompt(controls_.form, QStringView(text).toString());
}

void WidgetWindow::flush() {
  // Texts go first, then lists, each in enum order and not in the order of the calls.
  for (std::size_t box = 0; box < pending_texts_.size(); ++box) {
    if (!pending_texts_[box]) continue;
    // A multi-line text is held with CR LF; show_text() turns that back into single line breaks.
    show_text(static_cast<lookup::TextBox>(box), *pending_texts_[box]);
    pending_texts_[box].reset();
  }
  for (std::size_t list = 0; list < pending_lists_.size(); ++list) {
    if (!pending_lists_[list]) continue;
    QListWidget* widget = list_widget(static_cast<lookup::ListBox>(list));
    const QSignalBlocker hold(widget);
    // Clears before adding, because the appended items are those that came after the clear.
    if (pending_lists_[list]->cleared) widget->clear();
    widget->addItems(pending_lists_[list]->appended);
    // Emptied so that the flush at the end of the batch does not add the same items again after a
    // prompt.
    pending_lists_[list].reset();
  }
}

}  // namespace velkaro::app
