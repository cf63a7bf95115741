#include "app/startup.h"

#include <QMessageBox>
#include <future>
#include <utility>

#include "app/application.h"

namespace velkaro::app {
namespace {

QString reason_in_words(ErrorCode code) {
  switch (code) {
    case ErrorCode::FileMissing: return QStringLiteral("文件不存在。");
    case ErrorCode::FileUnreadable: return QStringLiteral("文件无法读取，请检查权限。");
    case ErrorCode::NotADatabase: return QStringLiteral("这不是 Access 数据库文件。");
    case ErrorCode::UnsupportedVersion:
      return QStringLiteral("数据库格式不受支持，需要 Access 2000–2003（Jet 4）格式。");
    case ErrorCode::WrongPassword:
      return QStringLiteral("数据库密码不正确，请检查设置文件 velkaro.ini 中的 password。");
    case ErrorCode::TableMissing: return QStringLiteral("文件中没有数据表“表1”。");
    case ErrorCode::FieldMissing: return QStringLiteral("数据表“表1”缺少必需的字段。");
    case ErrorCode::Damaged: return QStringLiteral("文件已损坏。");
    case ErrorCode::InvalidInput: return QStringLiteral("内容有误。");
    case ErrorCode::WriteFailed:
    case ErrorCode::NullValue: break;
  }
  return QStringLiteral("无法读取。");
}

// A failure of start-up, shown before any window: what failed, the file, the reason in words,
// and the engine's detail.
void show_start_failure(const QString& what, const std::filesystem::path& file,
                        const Error& error) {
  // One plain text: a file name is never taken for markup.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Velkaro"),
                  what + QStringLiteral("\n") + display_path(file) + QStringLiteral("\n") +
                      reason_in_words(error.code) + QStringLiteral("\n\n") +
                      QString::fromStdString(error.message),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

Result<Started> start(const std::filesystem::path& program_folder) {
  Result<Settings> settings = read_settings(program_folder);
  if (!settings) {
    show_start_failure(QStringLiteral("设置文件有误："), settings_path(program_folder),
                       settings.error());
    return std::move(settings).error();
  }

  // The Load step's open, which touches no widget, runs while the window is built; the window
  // is shown only once the store is open.
  std::future<Result<dictionary::Store>> opening =
      std::async(std::launch::async, [&program_folder, password = settings->password] {
        return dictionary::Store::open(program_folder, password);
      });
  auto window = std::make_unique<MainWindow>(program_folder);
  Result<dictionary::Store> store = opening.get();
  if (!store) {
    show_start_failure(QStringLiteral("无法打开词典文件："),
                       dictionary::dictionary_path(program_folder), store.error());
    return std::move(store).error();
  }

  window->use_store(std::move(store).value());
  window->show_for_start();
  return Started{std::move(window), std::move(settings).value()};
}

}  // namespace velkaro::app
