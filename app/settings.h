#pragma once
// The program's two settings, from the optional file velkaro.ini beside the program:
//
//   [dictionary]
//   password = fendaqor                         ; the dictionary file's database password
//   [update]
//   page = https://velkaro.org/download/        ; the page that offers newer versions
//
// A missing file, section or key means the default.

#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>

#include "dictionary/result.h"

namespace velkaro::app {

inline const QString kSettingsFileName = QStringLiteral("velkaro.ini");
inline constexpr char16_t kDefaultPassword[] = u"fendaqor";
inline const QString kDefaultUpdatePage = QStringLiteral("https://velkaro.org/download/");

struct Settings {
  std::u16string password;  // never shown, printed or logged
  QUrl update_page;         // an http or https address
};

// An http or https address with a host, the only kind of update page that is opened.
bool is_web_page(const QUrl& url);

// program_folder/velkaro.ini
std::filesystem::path settings_path(const std::filesystem::path& program_folder);

// Reads program_folder/velkaro.ini. Fails, naming the file and what to fix, when it cannot be
// read, is not a valid INI file, or holds a value of the wrong form.
Result<Settings> read_settings(const std::filesystem::path& program_folder);

}  // namespace velkaro::app
