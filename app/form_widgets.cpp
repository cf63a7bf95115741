// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form_widgets.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <QStringView>
#include <cassert>

namespace velkaro::app {
namespace {

using lookup::ListBox;
using lookup::TextBox;

// Carries text and selections between the Qt controls and a WindowState. The copy functions go
// from widgets to state; draw goes the other way, touching only what the change set names. Both
// find a control through the small mapping functions. Line breaks are CR LF in the state and
// paragraph breaks in the multi-line boxes, so the conversions in copy_details_into and draw must
// stay each other's inverse.
constexpr TextBox kBoxes[] = {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4,
                              TextBox::Text5};
constexpr ListBox kLists[] = {ListBox::List1, ListBox::List2};

// Asks for the selection, not the current row, since a list can have a current row with nothing
// selected; -1 means none.
int selected_row(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.front());
}

}  // namespace

QLineEdit* FormWidgets::line_box(TextBox box) const {
  switch (box) {
    case TextBox::Text1: return controls_.text1;
    case TextBox::Text2: return controls_.text2;
    // draw relies on this nullptr to tell a multi-line box from a line box.
    default: return nullptr;
  }
}

QPlainTextEdit* FormWidgets::multi_line_box(TextBox box) const {
  switch (box) {
    case TextBox::Text3: return controls_.text3;
    case TextBox::Text4: return controls_.text4;
    case TextBox::Text5: return controls_.text5;
    default: return nullptr;
  }
}

QListWidget* FormWidgets::list_widget(ListBox list) const {
  return list == ListBox::List1 ? controls_.list1 : controls_.list2;
}

void FormWidgets::copy_input_into(lookup::WindowState& state) const {
  for (TextBox box : {TextBox::Text1, TextBox::Text2}) {
    state.take_input(box, line_box(box)->text().toStdU16String());
  }
  for (ListBox list : kLists) {
    // The widget lists only what the state gave it, so its row is one of the state's items.
    [[maybe_unused]] const Status taken =
        state.take_selection(list, selected_row(*list_widget(list)));
    // The call stands outside the assert so that it still runs when NDEBUG removes the check.
    assert(taken);
  }
}

void FormWidgets::draw(const lookup::WindowState& state,
                       const lookup::WindowState::Changes& changes) {
  for (TextBox box : kBoxes) {
    if (!changes.box(box)) continue;
    QString text = QStringView(state.box_text(box)).toString();
    if (QLineEdit* line = line_box(box)) {
      line->setText(text);
    } else {
      multi_line_box(box)->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
  }
  for (ListBox list : kLists) {
    if (!changes.list(list)) continue;
    QListWidget* widget = list_widget(list);
    // Lasts for one pass of the loop, so each list's signals return once it is filled and its row
    // set.
    const QSignalBlocker hold(widget);
    QStringList items;
    items.reserve(static_cast<qsizetype>(state.items(list).size()));
    for (const std::u16string& item : state.items(list)) {
      items.append(QStringView(item).toString());
    }
    widget->clear();
    widget->addItems(items);
    // A negative index leaves the refilled list without a selection, which selected_row reads back
    // as -1.
    if (const int selected = state.selected_index(list); selected >= 0) {
      widget->setCurrentRow(selected);
    }
  }
}

}  // namespace velkaro::app
