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

namespace velkaro::app {
namespace {

// A failure of start-up, shown before any window.
void show_start_failure(const StartMessage& message) {
  // One plain text: a file name is never taken for markup.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Velkaro"), message.text(),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  // Runs an event loop of its own and returns once the box is closed, so the caller's error goes
  // back after that.
  box.exec();
}

}  // namespace

Opening begin_opening(std::filesystem::path program_folder, const Environment& environment) {
  Opening opening{Places(std::move(program_folder), environment),
                  std::make_unique<OpenProgress>(), {}, std::chrono::steady_clock::now()};
  opening.opened = std::async(std::launch::async, [places = opening.places,
                                                   &progress = *opening.progress] {
    Opened opened;
    // Each kind named by its first place while the places are looked at (a slow mount may be
    // slow to answer even that), then by the file found.
    const std::vector<std::filesystem::path> settings_places = places.settings_files();
    progress.reading(OpenProgress::Reading::Settings, settings_places.front());
    opened.settings_file = first_present(settings_places);
    progress.reading(OpenProgress::Reading::Settings, opened.settings_file);
    opened.settings = read_settings(opened.settings_file);
    const auto* settings = std::get_if<Settings>(&opened.settings);
    if (!settings) return opened;
    const std::vector<std::filesystem::path> dictionary_places = places.dictionary_files();
    progress.reading(OpenProgress::Reading::Dictionary, dictionary_places.front());
    opened.dictionary_file = first_present(dictionary_places);
    progress.reading(OpenProgress::Reading::Dictionary, opened.dictionary_file);
    opened.store = dictionary::Store::open_file(opened.dictionary_file, settings->password);
    return opened;
  });
  return opening;
}

Result<Started> start(Opening opening) {
  // The window is built while the files are read, and shown only once the store is open.
  auto window = std::make_unique<MainWindow>(opening.places.program_folder());
  wait_with_notice(
      [&opened = opening.opened](std::chrono::steady_clock::time_point by) {
        return opened.wait_until(by) == std::future_status::ready;
      },
      *opening.progress, opening.began + kOpenNoticeDelay);
  Opened opened = opening.opened.get();
  if (const auto* error = std::get_if<SettingsError>(&opened.settings)) {
    window.reset();
    const StartMessage message = settings_message(opening.places, opened.settings_file, *error);
    show_start_failure(message);
    const ErrorCode code =
        error->rule == SettingsRule::Readable ? error->file_error.code : ErrorCode::InvalidInput;
    return Error{code, message.detail.toStdString()};
  }
  Settings& settings = std::get<Settings>(opened.settings);
  Result<dictionary::Store> store = *std::move(opened.store);
  if (!store) {
    window.reset();
    show_start_failure(dictionary_message(opening.places, opened.dictionary_file, store.error(),
                                          settings, opened.settings_file));
    return std::move(store).error();
  }

  window->use_store(std::move(store).value());
  window->use_similar_sounds(settings.similar_sounds);
  window->show_for_start();
  after_first_paint(window.get(), [window = window.get()] {
    give_windows_their_icon();
    new GlyphCacheWarmer(window, song_font(kNotesPoints));
  });
  return Started{std::move(window), std::move(settings), opened.dictionary_file};
}

}  // namespace velkaro::app
