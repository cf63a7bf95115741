// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The items of the menu 帮助: 帮助主题 (the help file, through F1), 关于 (the About window) and
// 更新 (the update page in the user's web browser). Each returns at once and shows no prompt.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/result.h"

class QAction;
class QMessageBox;

namespace velkaro::app {

class AboutWindow;

// Shows a compiled help file at its default topic, in a window of its own, without waiting.
class HelpDisplay {
 public:
  // Told why a help file is not shown.
  using Refusal = std::function<void(const Error& why)>;

  virtual ~HelpDisplay() = default;
  // Returns at once: the file is read off the window's thread and shown once it has been read.
  // When it cannot be shown (missing, unreadable, damaged), nothing is shown and `refused` is
  // called on the window's thread. A second call while the file is still being read joins
  // that reading.
  virtual void show_help(const std::filesystem::path& help_file, Refusal refused) = 0;
};

// Hands a web address to the user's web browser, without waiting.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the desktop has no program that opens web addresses.
  virtual bool open_url(const QUrl& url) = 0;
};

// The desktop's standard URL handler (QDesktopServices); no shell and no command line.
class DesktopUrlOpener final : public UrlOpener {
 public:
  bool open_url(const QUrl& url) override;
};

// program_folder/data/help.chm
std::filesystem::path help_file_path(const std::filesystem::path& program_folder);

// Handles the three items and, once 帮助主题 has named the help file, F1 in every window of the
// program; a help file that cannot be shown is named, with the reason, in a window of its own
// that waits for nothing. Make one per program, after the QApplication, and end it before the
// QApplication.
class HelpMenu final : public QObject {
 public:
  HelpMenu(std::filesystem::path program_folder, QUrl update_page, HelpDisplay& help,
           UrlOpener& browser);
  ~HelpMenu() override;

  // Connects the three items of the menu 帮助 of `window`, which also takes the queued F1
  // when no window of the program is active.
  void connect_menu(QWidget* window, QAction* help_topics, QAction* about, QAction* update);

  // 帮助主题: names the help file and queues one F1 for the active window.
  void help_topics();
  // 关于: shows the one About window, creating it on first use.
  void about();
  // 更新: hands the update page to the web browser when it is an http or https address.
  // Fails, and opens nothing, otherwise or when no program opens web addresses.
  Status update_page();

  // Empty until the first 帮助主题.
  const std::filesystem::path& help_file() const noexcept { return help_file_; }
  // Null until the first 关于.
  AboutWindow* about_window() const noexcept { return about_window_.get(); }
  // The window that says why the help file was not shown; null until then.
  QMessageBox* refusal_window() const noexcept { return refusal_window_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::filesystem::path program_folder_;
  QUrl update_page_;
  HelpDisplay& help_;
  UrlOpener& browser_;
  std::filesystem::path help_file_;
  void show_refusal(const Error& why);

  std::unique_ptr<AboutWindow> about_window_;
  std::unique_ptr<QMessageBox> refusal_window_;
  QPointer<QWidget> menu_window_;
};

}  // namespace velkaro::app
