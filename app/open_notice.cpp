// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_notice.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace velkaro::app {

namespace {

// Waits for the dictionary's result, silently until a deadline and after it with a notice on
// screen. A future cannot signal Qt, so a timer polls it from a local event loop, which keeps the
// notice painted; the notice goes when its block ends, before the result is handed over.
constexpr std::chrono::milliseconds kPollInterval{50};

bool is_ready(const std::future<Result<dictionary::Store>>& store) {
  return store.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

Result<dictionary::Store> wait_for_open(std::future<Result<dictionary::Store>>& store,
                                        const std::filesystem::path& dictionary,
                                        std::chrono::steady_clock::time_point notice_at) {
  // A deferred future never reports ready, so the work must already run elsewhere.
  if (store.wait_until(notice_at) != std::future_status::ready) {
    QLabel notice(QStringLiteral("正在读取词典文件，请稍候……\n%1\n\n"
                                 "这个文件读得很慢（也许它在网络上或者慢速的磁盘上）。读完后"
                                 "主窗口就会出现。")
                      .arg(QString::fromStdString(dictionary.string())));
    notice.setObjectName(QString::fromLatin1(kOpenNoticeName));
    notice.setWindowTitle(QStringLiteral("Velkaro：正在读取词典"));
    notice.setTextFormat(Qt::PlainText);
    notice.setMargin(24);
    notice.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (is_ready(store)) loop.quit();
    });
    poll.start(kPollInterval);
    // Checked once more, so that a result that came while the notice was built skips the loop.
    if (!is_ready(store)) loop.exec();
  }
  return store.get();
}

}  // namespace velkaro::app
