#include "app/startup.h"

#include <QMessageBox>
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
  auto window = std::make_unique<MainWindow>(program_folder);

  std::variant<Settings, SettingsError> read = read_settings(program_folder);
  if (const auto* error = std::get_if<SettingsError>(&read)) {
    const StartMessage message = settings_message(settings_path(program_folder), *error);
    show_start_failure(message);
    const ErrorCode code =
        error->rule == SettingsRule::Readable ? error->file_error.code : ErrorCode::InvalidInput;
    return Error{code, message.detail.toStdString()};
  }
  Settings& settings = std::get<Settings>(read);

  const Status opened = window->open_dictionary(settings.password);
  if (!opened) {
    show_start_failure(dictionary_message(dictionary::dictionary_path(program_folder),
                                          opened.error(), settings,
                                          settings_path(program_folder)));
    return opened.error();
  }

  window->show_for_start();
  return Started{std::move(window), std::move(settings)};
}

}  // namespace velkaro::app
