// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

#include "app/about_window.h"
#include "app/readings_list.h"

namespace velkaro::app {
namespace {

// A widget that is there for the program only: invisible and off the screen, with no children
// (so no items) and no actions.
class HiddenInterface final : public QAccessibleWidget {
 public:
  HiddenInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    state.offscreen = true;
    state.focusable = false;
    state.selectable = false;
    return state;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QStringList actionNames() const override { return {}; }
  void doAction(const QString&) override {}
};

bool is_readings_list_part(const QWidget* widget) {
  for (; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget()) {
    if (qobject_cast<const ReadingsList*>(widget) != nullptr) return true;
  }
  return false;
}

// Asked for each class of an object's hierarchy, most derived first; nullptr leaves the
// object to Qt's own interfaces.
QAccessibleInterface* interface_for(const QString& /*class_name*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (qobject_cast<AboutWindow*>(widget) != nullptr) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  // The list, and its viewport and scroll bars, through which Qt would reach the items.
  if (is_readings_list_part(widget)) {
    return new HiddenInterface(widget, qobject_cast<ReadingsList*>(widget) != nullptr
                                           ? QAccessible::List
                                           : QAccessible::Client);
  }
  return nullptr;
}

}  // namespace

void install_accessible_interfaces() { QAccessible::installFactory(&interface_for); }

}  // namespace velkaro::app
