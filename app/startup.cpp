#include "app/startup.h"

#include <QMessageBox>
#include <future>
#include <utility>
#include <variant>

#include "app/messages.h"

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

Result<Started> start(const std::filesystem::path& program_folder) {
  std::variant<Settings, SettingsError> read = read_settings(program_folder);
  if (const auto* error = std::get_if<SettingsError>(&read)) {
    const StartMessage message = settings_message(settings_path(program_folder), *error);
    show_start_failure(message);
    const ErrorCode code =
        error->rule == SettingsRule::Readable ? error->file_error.code : ErrorCode::InvalidInput;
    return Error{code, message.detail.toStdString()};
  }
  Settings& settings = std::get<Settings>(read);

  // The Load step's open, which touches no widget, runs while the window is built; the window
  // is shown only once the store is open.
  std::future<Result<dictionary::Store>> opening =
      std::async(std::launch::async, [&program_folder, password = settings.password] {
        return dictionary::Store::open(program_folder, password);
      });
  auto window = std::make_unique<MainWindow>(program_folder);
  Result<dictionary::Store> store = opening.get();
  if (!store) {
    show_start_failure(dictionary_message(dictionary::dictionary_path(program_folder),
                                          store.error(), settings, settings_path(program_folder)));
    return std::move(store).error();
  }

  window->use_store(std::move(store).value());
  window->show_for_start();
  return Started{std::move(window), std::move(settings)};
}

}  // namespace velkaro::app
