// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message that start-up shows, in one table: in Chinese, what is wrong and what to do, as
// specific as the English detail that follows it after an empty line. No message holds the
// password.

#include <QString>
#include <filesystem>

#include "app/settings.h"
#include "base/result.h"

namespace velkaro::app {

struct StartMessage {
  QString headline;  // what could not be used: the settings file or the dictionary file
  QString file;      // its path, as the user reads it
  QString advice;    // in Chinese: what is wrong and what to do
  QString detail;    // in English: the same, naming the file

  // The text of the message box: headline, file and advice, an empty line, the detail.
  QString text() const;
};

// velkaro.ini at `file` cannot be used for `error`.
StartMessage settings_message(const std::filesystem::path& file, const SettingsError& error);

// The dictionary file `file` did not open for `error`; `settings` (read from `settings_file`)
// says where the password came from.
StartMessage dictionary_message(const std::filesystem::path& file, const Error& error,
                                const Settings& settings,
                                const std::filesystem::path& settings_file);

}  // namespace velkaro::app
