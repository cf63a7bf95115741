// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace velkaro::app {
namespace {

// Holds work until a window's first paint event, through an event filter that is a child of the
// window and so goes with it.
class FirstPaintWatcher final : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, std::function<void()> work)
      : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // A second paint would find work_ already moved out.
      watched->removeEventFilter(this);
      // Queued: the paint is handled and flushed to the screen first.
      QTimer::singleShot(0, parent(), std::move(work_));
      // The timer's context is the window, so deleting the watcher does not cancel the work.
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> work_;
};

}  // namespace

void after_first_paint(QWidget* window, std::function<void()> work) {
  new FirstPaintWatcher(window, std::move(work));
}

}  // namespace velkaro::app
