// SPDX-License-Identifier: GPL-3.0-or-later
// The sign of life of a slow open: a notice naming the file is up while the open goes on past
// the delay and gone once it ends; a quick open never shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <future>

#include "app/open_notice.h"

namespace velkaro::app {
namespace {

const QLabel* visible_notice() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String(kOpenNoticeName) && widget->isVisible()) {
      return qobject_cast<const QLabel*>(widget);
    }
  }
  return nullptr;
}

const std::filesystem::path kDictionary = "/slow/data/字库.mdb";

// Counts the notices shown, wherever in the program.
class NoticesShown : public QObject {
 public:
  NoticesShown() { QApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String(kOpenNoticeName)) {
      ++count;
    }
    return false;
  }
};

TEST(OpenNotice, ASlowOpenShowsTheNoticeUntilItEnds) {
  NoticesShown shown;
  std::promise<Result<dictionary::Store>> open;
  std::future<Result<dictionary::Store>> store = open.get_future();
  bool seen = false;
  // Fires inside the wait's own event loop, well past the delay.
  QTimer::singleShot(4 * kOpenNoticeDelay, [&] {
    const QLabel* notice = visible_notice();
    seen = notice != nullptr && notice->text().contains(QString::fromStdString(kDictionary));
    open.set_value(Error{ErrorCode::FileUnreadable, "done"});
  });
  const Result<dictionary::Store> opened = wait_for_open(store, kDictionary, std::chrono::steady_clock::now() + kOpenNoticeDelay);
  EXPECT_TRUE(seen) << "no notice naming the file while the open went on";
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "done");
  EXPECT_EQ(visible_notice(), nullptr);
  EXPECT_EQ(shown.count, 1);
}

TEST(OpenNotice, AQuickOpenShowsNone) {
  NoticesShown shown;
  // Done before the delay is up, on a thread as the real open is.
  std::future<Result<dictionary::Store>> store = std::async(std::launch::async, [] {
    return Result<dictionary::Store>(Error{ErrorCode::FileMissing, "quick"});
  });
  const Result<dictionary::Store> opened = wait_for_open(store, kDictionary, std::chrono::steady_clock::now() + kOpenNoticeDelay);
  EXPECT_EQ(shown.count, 0);
  EXPECT_EQ(opened.error().message, "quick");
}

}  // namespace
}  // namespace velkaro::app
