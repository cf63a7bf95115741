// SPDX-License-Identifier: GPL-3.0-or-later
// Velkaro: a desktop dictionary of character readings.

#include <QApplication>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "app/application.h"
#include "app/edit_menu.h"
#include "app/fonts.h"
#include "app/help_menu.h"
#include "app/lazy_editor_tools.h"
#include "app/lazy_help_display.h"
#include "app/startup.h"

int main(int /*argc*/, char* argv[]) {
  std::future<void> fonts = velkaro::app::read_font_configuration();
  velkaro::Result<std::filesystem::path> folder = velkaro::app::program_folder();
  if (!folder) {
    std::fprintf(stderr, "velkaro: %s\n", folder.error().message.c_str());
    return EXIT_FAILURE;
  }
  // The dictionary opens while Qt connects to the display and the window is built.
  velkaro::app::Opening opening = velkaro::app::begin_opening(*folder);
  // The program takes no command-line arguments, and Qt is given none of them either, so that
  // none of its own options (-reverse, -platform, -style, …) applies: the platform comes from
  // the environment (QT_QPA_PLATFORM) as for any Qt program.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication application(qt_argc, qt_argv);
  velkaro::app::prepare_application(application);
  fonts.wait();

  velkaro::Result<velkaro::app::Started> started = velkaro::app::start(std::move(opening));
  if (!started) return EXIT_FAILURE;  // the message box has told the user why

  velkaro::app::DesktopUrlOpener browser;
  velkaro::app::LazyHelpDisplay help;
  const QUrl update_page(QString::fromStdU16String(started->settings.update_page),
                         QUrl::StrictMode);
  velkaro::app::HelpMenu help_menu(*folder, update_page, help, browser);
  velkaro::app::MainWindow& window = *started->window;
  help_menu.connect_menu(&window, window.help_topics_action(), window.about_action(),
                         window.update_action());
  // A new edition goes to the user's own place only, never beside the program.
  const velkaro::app::Places places(*folder, velkaro::app::process_environment);
  const bool user_place = places.dictionary_files().size() > 1;
  velkaro::app::LazyEditorTools editor_tools;
  velkaro::app::EditMenu edit_menu(window, editor_tools, started->dictionary_file,
                                   started->settings.password,
                                   user_place ? places.own_dictionary_file()
                                              : std::filesystem::path());
  edit_menu.connect_menu(window.export_for_editing_action(), window.use_edited_table_action());

  return QApplication::exec();
}
