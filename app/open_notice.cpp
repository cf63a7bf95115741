// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_notice.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <utility>

#include "app/application.h"

namespace velkaro::app {

namespace {

// Waits for the dictionary's result, silently until a deadline and after it with a notice on
// screen. A future cannot signal Qt, so a timer polls it from a local event loop, which keeps the
// notice painted; the notice goes when its block ends, before the result is handed over.
constexpr std::chrono::milliseconds kPollInterval{50};

struct NoticeText {
  QString title;
  QString text;
};

NoticeText notice_text(const OpenProgress::Now& now) {
  const bool settings = now.reading == OpenProgress::Reading::Settings;
  const QString what = settings ? QStringLiteral("设置文件") : QStringLiteral("词典文件");
  return {settings ? QStringLiteral("Velkaro：正在读取设置文件")
                   : QStringLiteral("Velkaro：正在读取词典"),
          QStringLiteral("正在读取%1，请稍候……\n%2\n\n这个文件读得很慢（也许它在网络上或者慢速的"
                         "磁盘上）。读完后主窗口就会出现。")
              .arg(what, display_path(now.file))};
}

}  // namespace

void OpenProgress::reading(Reading what, std::filesystem::path file) {
  const std::lock_guard lock(mutex_);
  now_ = Now{what, std::move(file)};
}

OpenProgress::Now OpenProgress::now() const {
  const std::lock_guard lock(mutex_);
  return now_;
}

void wait_with_notice(const EndedBy& ended_by, const OpenProgress& progress,
                      std::chrono::steady_clock::time_point notice_at) {
  if (ended_by(notice_at)) return;
  const auto done = [&ended_by] { return ended_by(std::chrono::steady_clock::now()); };
  QLabel notice;
  notice.setObjectName(QString::fromLatin1(kOpenNoticeName));
  notice.setTextFormat(Qt::PlainText);
  notice.setMargin(24);
  const auto show_now = [&] {
    const NoticeText text = notice_text(progress.now());
    notice.setWindowTitle(text.title);
    notice.setText(text.text);
  };
  show_now();
  notice.show();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) {
      loop.quit();
    } else {
      show_now();
    }
  });
  poll.start(kPollInterval);
  if (!done()) loop.exec();
}

}  // namespace velkaro::app
