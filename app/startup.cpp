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
  // Runs an event loop of its own and returns once the box is closed, so the caller's error goes
  // back after that.
  box.exec();
}

}  // namespace

// Both paths are picked before `places` is moved into the result. The caller hands that result to
// start(), which waits for the dictionary.
Opening begin_opening(std::filesystem::path program_folder, const Environment& environment) {
  Places places(std::move(program_folder), environment);
  const std::filesystem::path settings_file = first_present(places.settings_files());
  const std::filesystem::path dictionary_file = first_present(places.dictionary_files());
  Opening opening{std::move(places), settings_file,
                  read_settings(settings_file), dictionary_file, {}, {}};
  if (const auto* settings = std::get_if<Settings>(&opening.settings)) {
    opening.began = std::chrono::steady_clock::now();
    // launch::async makes the open run at once; a deferred one would wait until asked for its
    // result. The thread has its own copies of the path and password, since the Opening may be
    // moved meanwhile. Dropping the future waits for the open to end.
    opening.store = std::async(std::launch::async,
                               [dictionary_file, password = settings->password] {
                                 return dictionary::Store::open_file(dictionary_file, password);
                               });
  }
  return opening;
}

Result<Started> start(Opening opening) {
  // Comes before any use of opening.store, which is invalid in this case.
  if (const auto* error = std::get_if<SettingsError>(&opening.settings)) {
    const StartMessage message = settings_message(opening.places, opening.settings_file, *error);
    show_start_failure(message);
    const ErrorCode code =
        error->rule == SettingsRule::Readable ? error->file_error.code : ErrorCode::InvalidInput;
    return Error{code, message.detail.toStdString()};
  }
  Settings& settings = std::get<Settings>(opening.settings);

  // The window is built while the store opens, and shown only once the store is open.
  auto window = std::make_unique<MainWindow>(opening.places.program_folder());
  // The deadline counts from when the open began, so time spent building the window is part of the
  // delay.
  Result<dictionary::Store> store =
      wait_for_open(opening.store, opening.dictionary_file, opening.began + kOpenNoticeDelay);
  if (!store) {
    show_start_failure(dictionary_message(opening.places, opening.dictionary_file, store.error(),
                                          settings, opening.settings_file));
    // Returning destroys the window, which was never shown.
    return std::move(store).error();
  }

  window->use_store(std::move(store).value());
  window->show_for_start();
  // The plain pointer stays good when the unique_ptr is moved into Started: the window itself does
  // not move.
  after_first_paint(window.get(), [window = window.get()] {
    give_windows_their_icon();
    new GlyphCacheWarmer(window, song_font(kNotesPoints));
  });
  return Started{std::move(window), std::move(settings)};
}

}  // namespace velkaro::app
