// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/shown_form.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cassert>
#include <string_view>

namespace velkaro::app::testing {
namespace {

using lookup::box_name;
using lookup::list_name;
using lookup::ListBox;
using lookup::TextBox;

template <class Widget>
Widget* control(QWidget& form, std::string_view name) {
  auto* widget =
      form.findChild<Widget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  assert(widget != nullptr);
  return widget;
}

}  // namespace

ShownForm::ShownForm(QWidget& form)
    : controls_{control<QLineEdit>(form, box_name(TextBox::Text1)),
                control<QLineEdit>(form, box_name(TextBox::Text2)),
                control<QPlainTextEdit>(form, box_name(TextBox::Text3)),
                control<QPlainTextEdit>(form, box_name(TextBox::Text4)),
                control<QPlainTextEdit>(form, box_name(TextBox::Text5)),
                control<QListWidget>(form, list_name(ListBox::List1)),
                control<QListWidget>(form, list_name(ListBox::List2))} {}

std::u16string ShownForm::text(TextBox box) const {
  switch (box) {
    case TextBox::Text1: return controls_.text1->text().toStdU16String();
    case TextBox::Text2: return controls_.text2->text().toStdU16String();
    default: break;
  }
  const QPlainTextEdit* details = box == TextBox::Text3   ? controls_.text3
                                  : box == TextBox::Text4 ? controls_.text4
                                                          : controls_.text5;
  QString raw = details->document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return raw.toStdU16String();
}

int ShownForm::count(ListBox list) const { return list_state(list).count(list); }

std::u16string ShownForm::item(ListBox list, int index) const {
  return list_state(list).item(list, index);
}

int ShownForm::selected_index(ListBox list) const { return list_state(list).selected_index(list); }

std::u16string ShownForm::selected_text(ListBox list) const {
  return list_state(list).selected_text(list);
}

void ShownForm::set_text(TextBox box, std::u16string_view text) {
  lookup::WindowState state;
  state.set_text(box, text);
  draw(state);
}

void ShownForm::append(ListBox list, std::u16string_view item) {
  lookup::WindowState state = list_state(list);
  state.append(list, item);
  draw(state);
}

void ShownForm::clear(ListBox list) {
  lookup::WindowState state;
  state.clear(list);
  draw(state);
}

lookup::WindowState ShownForm::list_state(ListBox list) const {
  const QListWidget& widget = list == ListBox::List1 ? *controls_.list1 : *controls_.list2;
  lookup::WindowState state;
  for (int row = 0; row < widget.count(); ++row) {
    state.append(list, widget.item(row)->text().toStdU16String());
  }
  const QList<QListWidgetItem*> selected = widget.selectedItems();
  [[maybe_unused]] const Status taken =
      state.take_selection(list, selected.isEmpty() ? -1 : widget.row(selected.front()));
  assert(taken);
  return state;
}

void ShownForm::draw(lookup::WindowState& state) {
  FormWidgets(controls_).draw(state, state.take_changes());
}

}  // namespace velkaro::app::testing
