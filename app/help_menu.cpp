// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <string>
#include <utility>

#include "app/about_window.h"
#include "app/settings.h"

namespace velkaro::app {

// Carries out the help menu's three items. The help item does not open the file itself: it posts
// an F1 key press, and the event filter that the constructor installs on the application catches
// that key just as it catches one typed by the user. Both ways depend on help_file_, which is
// empty until the item is first used.
bool DesktopUrlOpener::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::filesystem::path help_file_path(const std::filesystem::path& program_folder) {
  return program_folder / "data" / "help.chm";
}

HelpMenu::HelpMenu(std::filesystem::path program_folder, QUrl update_page, HelpDisplay& help,
                   UrlOpener& browser)
    : program_folder_(std::move(program_folder)),
      update_page_(std::move(update_page)),
      help_(help),
      browser_(browser) {
  // A filter on the application object sees key events for widgets in any window, so windows made
  // later need no setup.
  qApp->installEventFilter(this);
}

// Defined here, where AboutWindow is a complete type, because unique_ptr must be able to delete
// it.
HelpMenu::~HelpMenu() = default;

void HelpMenu::connect_menu(QWidget* window, QAction* help_topics, QAction* about,
                            QAction* update) {
  menu_window_ = window;
  connect(help_topics, &QAction::triggered, this, &HelpMenu::help_topics);
  connect(about, &QAction::triggered, this, &HelpMenu::about);
  connect(update, &QAction::triggered, this, [this] { (void)update_page(); });
}

void HelpMenu::help_topics() {
  // Set before the key is queued, since eventFilter lets F1 pass while this is empty.
  help_file_ = help_file_path(program_folder_);
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) target = menu_window_;
  if (!target) return;
  QCoreApplication::postEvent(target,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

void HelpMenu::about() {
  if (!about_window_) about_window_ = std::make_unique<AboutWindow>();
  // Clears only the minimized bit, so a maximized window stays maximized; show() alone would leave
  // it minimized.
  about_window_->setWindowState(about_window_->windowState() & ~Qt::WindowMinimized);
  about_window_->show();
  about_window_->raise();
  about_window_->activateWindow();
}

Status HelpMenu::update_page() {
  // Checked before the hand-over because a desktop URL handler also opens other schemes, such as
  // file: addresses.
  if (!is_web_page(update_page_)) {
    return Error{ErrorCode::InvalidInput,
                 "the update page \"" + update_page_.toString().toStdString() +
                     "\" is not an http or https address; set [update] page in velkaro.ini"};
  }
  if (!browser_.open_url(update_page_)) {
    return Error{ErrorCode::NoUrlHandler,
                 "no program that opens web addresses is installed (xdg-open)"};
  }
  return Done{};
}

bool HelpMenu::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches the program's window first and then its focus widget: act once, on the widget.
  if (event->type() != QEvent::KeyPress || help_file_.empty() || !watched->isWidgetType()) {
    return false;
  }
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) {
    return false;
  }
  // A missing or damaged help file opens nothing; the program goes on as before.
  (void)help_.show_help(help_file_);
  // The key is swallowed even when help could not be shown, so the widget does not act on F1 as
  // well.
  return true;
}

}  // namespace velkaro::app
