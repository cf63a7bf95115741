#include "app/settings.h"

#include <QSettings>
#include <QVariant>

#include "app/application.h"

namespace velkaro::app {
namespace {

Error settings_error(ErrorCode code, const QString& file, const QString& what) {
  return Error{code, (file + QStringLiteral(": ") + what).toStdString()};
}

// A text value of `key`, or `fallback` when the key is absent. An unquoted value with a comma
// reads as a list, one starting with @ as a typed value; either is refused rather than changed.
Result<QString> text_value(const QSettings& settings, const QString& key, const QString& fallback,
                           const QString& file) {
  const QVariant value = settings.value(key);
  if (!value.isValid()) return fallback;
  if (value.typeId() != QMetaType::QString) {
    return settings_error(ErrorCode::InvalidInput, file,
                          QStringLiteral("the value of %1 is not a plain text (a comma makes "
                                         "it a list); write it in double quotes, as in "
                                         "key = \"a,b\"")
                              .arg(key));
  }
  return value.toString();
}

}  // namespace

bool is_web_page(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::filesystem::path settings_path(const std::filesystem::path& program_folder) {
  return program_folder / to_path(kSettingsFileName);
}

Result<Settings> read_settings(const std::filesystem::path& program_folder) {
  const QString file = display_path(settings_path(program_folder));
  const QSettings settings(file, QSettings::IniFormat);
  switch (settings.status()) {
    case QSettings::NoError: break;
    case QSettings::AccessError:
      return settings_error(ErrorCode::FileUnreadable, file,
                            QStringLiteral("the settings file cannot be read; check its "
                                           "permissions"));
    case QSettings::FormatError:
      return settings_error(ErrorCode::InvalidInput, file,
                            QStringLiteral("not a valid INI file; every line must be a [section], "
                                           "a key = value pair, a ; comment or empty"));
  }

  Result<QString> password = text_value(settings, QStringLiteral("dictionary/password"),
                                        QString::fromUtf16(kDefaultPassword), file);
  if (!password) return std::move(password).error();
  Result<QString> page =
      text_value(settings, QStringLiteral("update/page"), kDefaultUpdatePage, file);
  if (!page) return std::move(page).error();

  const QUrl update_page(*page, QUrl::StrictMode);
  if (!is_web_page(update_page)) {
    return settings_error(ErrorCode::InvalidInput, file,
                          QStringLiteral("the update page \"%1\" is not an http or https address")
                              .arg(*page));
  }
  return Settings{password->toStdU16String(), update_page};
}

}  // namespace velkaro::app
