// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <string>
#include <utility>

#include "app/about_window.h"
#include "app/messages.h"
#include "program_files/settings.h"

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
  if (!is_web_page(update_page_.toString().toStdU16String())) {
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
  // A help file that cannot be shown is reported in a window of its own; the program goes on.
  help_.show_help(help_file_, [menu = QPointer<HelpMenu>(this)](const Error& why) {
    if (menu) menu->show_refusal(why);
  });
  return true;
}

void HelpMenu::show_refusal(const Error& why) {
  if (!refusal_window_) {
    // Not modal and owned by no window, as a help viewer's own message is.
    refusal_window_ = std::make_unique<QMessageBox>();
    refusal_window_->setObjectName(QStringLiteral("help_refusal"));
    refusal_window_->setWindowModality(Qt::NonModal);
    refusal_window_->setAttribute(Qt::WA_QuitOnClose, false);
    refusal_window_->setIcon(QMessageBox::Warning);
    refusal_window_->setWindowTitle(QStringLiteral("无法显示帮助文件 - Velkaro 帮助"));
    refusal_window_->setTextFormat(Qt::PlainText);
    refusal_window_->setStandardButtons(QMessageBox::Ok);
  }
  refusal_window_->setText(help_message(help_file_, why).text());
  refusal_window_->show();
  refusal_window_->raise();
  refusal_window_->activateWindow();
}

}  // namespace velkaro::app
