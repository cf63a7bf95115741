#include "app/widget_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringView>
#include <QTextDocument>

#include "app/prompt.h"

namespace velkaro::app {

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

std::u16string WidgetWindow::text(lookup::TextBox box) const {
  if (const QLineEdit* line = line_box(box)) return line->text().toStdU16String();
  // The raw text keeps every character as typed or set; only the paragraph breaks are mapped.
  QString raw = multi_line_box(box)->document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return raw.toStdU16String();
}

void WidgetWindow::set_text(lookup::TextBox box, std::u16string_view text) {
  QString shown = QStringView(text).toString();
  if (QLineEdit* line = line_box(box)) {
    line->setText(shown);
    return;
  }
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  multi_line_box(box)->setPlainText(shown);
}

void WidgetWindow::clear(lookup::ListBox list) {
  QListWidget* widget = list_widget(list);
  const QSignalBlocker hold(widget);
  widget->clear();
}

void WidgetWindow::append(lookup::ListBox list, std::u16string_view item) {
  QListWidget* widget = list_widget(list);
  const QSignalBlocker hold(widget);
  widget->addItem(QStringView(item).toString());
}

int WidgetWindow::count(lookup::ListBox list) const {
  return list_widget(list)->count();
}

std::u16string WidgetWindow::selected_text(lookup::ListBox list) const {
  const QList<QListWidgetItem*> selected = list_widget(list)->selectedItems();
  return selected.isEmpty() ? std::u16string() : selected.front()->text().toStdU16String();
}

int WidgetWindow::selected_index(lookup::ListBox list) const {
  const QListWidget* widget = list_widget(list);
  const QList<QListWidgetItem*> selected = widget->selectedItems();
  return selected.isEmpty() ? -1 : widget->row(selected.front());
}

std::u16string WidgetWindow::item(lookup::ListBox list, int index) const {
  // Out of range gives "" rather than a dangling item.
  const QListWidgetItem* entry = list_widget(list)->item(index);
  return entry == nullptr ? std::u16string() : entry->text().toStdU16String();
}

void WidgetWindow::prompt(std::u16string_view text) {
  show_prompt(controls_.form, QStringView(text).toString());
}

}  // namespace velkaro::app
