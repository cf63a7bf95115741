// SPDX-License-Identifier: GPL-3.0-or-later
// The sign of life of a slow start: a notice naming the file being read (the settings file, then
// the dictionary) is up while the reading goes on past the delay and gone once it ends; a quick
// start never shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <future>
#include <optional>
#include <vector>

#include "app/open_notice.h"
#include "tests/app/qt_support.h"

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

const std::filesystem::path kSettings = "/slow/config/velkaro.ini";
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

EndedBy ended_by(const std::future<void>& reading) {
  return [&reading](std::chrono::steady_clock::time_point by) {
    return reading.wait_until(by) == std::future_status::ready;
  };
}

// What the notice said, seen from inside the wait's own event loop.
struct Seen {
  QString title;
  QString text;
};

std::optional<Seen> seen_now() {
  const QLabel* notice = visible_notice();
  if (!notice) return std::nullopt;
  return Seen{notice->windowTitle(), notice->text()};
}

TEST(OpenNotice, ASlowStartNamesTheSettingsFileThenTheDictionaryUntilItEnds) {
  NoticesShown shown;
  OpenProgress progress;
  progress.reading(OpenProgress::Reading::Settings, kSettings);
  std::promise<void> read;
  const std::future<void> reading = read.get_future();
  std::vector<std::optional<Seen>> seen;
  // Well past the delay: the settings file still being read, then the dictionary.
  QTimer::singleShot(4 * kOpenNoticeDelay, [&] {
    seen.push_back(seen_now());
    progress.reading(OpenProgress::Reading::Dictionary, kDictionary);
    QTimer::singleShot(4 * kOpenNoticeDelay, [&] {
      seen.push_back(seen_now());
      read.set_value();
    });
  });
  wait_with_notice(ended_by(reading), progress,
                   std::chrono::steady_clock::now() + kOpenNoticeDelay);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_TRUE(seen[0]) << "no notice while the settings file was read";
  EXPECT_TRUE(seen[0]->text.contains(QStringLiteral("正在读取设置文件"))) << seen[0]->text;
  EXPECT_TRUE(seen[0]->text.contains(QString::fromStdString(kSettings.string()))) << seen[0]->text;
  EXPECT_TRUE(seen[0]->title.contains(QStringLiteral("设置"))) << seen[0]->title;
  ASSERT_TRUE(seen[1]) << "no notice while the dictionary was read";
  EXPECT_TRUE(seen[1]->text.contains(QStringLiteral("正在读取词典文件"))) << seen[1]->text;
  EXPECT_TRUE(seen[1]->text.contains(QString::fromStdString(kDictionary.string())))
      << seen[1]->text;
  EXPECT_TRUE(seen[1]->title.contains(QStringLiteral("正在读取词典"))) << seen[1]->title;
  EXPECT_EQ(visible_notice(), nullptr);
  EXPECT_EQ(shown.count, 1) << "one notice, its text changed";
}

TEST(OpenNotice, AQuickStartShowsNone) {
  NoticesShown shown;
  OpenProgress progress;
  progress.reading(OpenProgress::Reading::Dictionary, kDictionary);
  // Done before the delay is up, on a thread as the real reading is.
  const std::future<void> reading = std::async(std::launch::async, [] {});
  wait_with_notice(ended_by(reading), progress,
                   std::chrono::steady_clock::now() + kOpenNoticeDelay);
  EXPECT_EQ(shown.count, 0);
}

}  // namespace
}  // namespace velkaro::app
