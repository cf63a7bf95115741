// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <QMessageBox>
#include <future>
#include <utility>
#include <variant>

#include "app/application.h"
#include "app/first_paint.h"
#include "app/fonts.h"
#include "app/glyph_cache.h"
#include "app/messages.h"
#include "app/open_notice.h"

namespace velkaro::app {
namespace {

// A failure of start-up, shown before any window.
void show_start_failure(const StartMessage& message) {
  // One plain text: a file name is never taken for markup.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Velkaro"), message.text(),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

Opening begin_opening(std::filesystem::path program_folder) {
  Opening opening;
  opening.program_folder = std::move(program_folder);
  opening.settings = read_settings(opening.program_folder);
  if (const auto* settings = std::get_if<Settings>(&opening.settings)) {
    opening.began = std::chrono::steady_clock::now();
    opening.store = std::async(std::launch::async,
                               [folder = opening.program_folder, password = settings->password] {
                                 return dictionary::Store::open(folder, password);
                               });
  }
  return opening;
}

Result<Started> start(Opening opening) {
  const std::filesystem::path& program_folder = opening.program_folder;
  if (const auto* error = std::get_if<SettingsError>(&opening.settings)) {
    const StartMessage message = settings_message(settings_path(program_folder), *error);
    show_start_failure(message);
    const ErrorCode code =
        error->rule == SettingsRule::Readable ? error->file_error.code : ErrorCode::InvalidInput;
    return Error{code, message.detail.toStdString()};
  }
  Settings& settings = std::get<Settings>(opening.settings);

  // The window is built while the store opens, and shown only once the store is open.
  auto window = std::make_unique<MainWindow>(program_folder);
  Result<dictionary::Store> store =
      wait_for_open(opening.store, dictionary::dictionary_path(program_folder),
                    opening.began + kOpenNoticeDelay);
  if (!store) {
    show_start_failure(dictionary_message(dictionary::dictionary_path(program_folder),
                                          store.error(), settings, settings_path(program_folder)));
    return std::move(store).error();
  }

  window->use_store(std::move(store).value());
  window->show_for_start();
  after_first_paint(window.get(), [window = window.get()] {
    give_windows_their_icon();
    new GlyphCacheWarmer(window, song_font(kNotesPoints));
  });
  return Started{std::move(window), std::move(settings)};
}

Result<Started> start(const std::filesystem::path& program_folder) {
  return start(begin_opening(program_folder));
}

}  // namespace velkaro::app
