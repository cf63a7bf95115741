// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message about a file the program could not use (start-up's, and the help file's), in
// one table: in Chinese, what is wrong and what to do, as specific as the English detail that
// follows it after an empty line. No message holds the password.

#include <QString>
#include <filesystem>

#include "program_files/file_look.h"
#include "program_files/places.h"
#include "program_files/settings.h"
#include "base/result.h"

namespace velkaro::app {

struct StartMessage {
  QString headline;  // what could not be used: the settings, dictionary or help file
  QString file;      // its path, as the user reads it
  QString advice;    // in Chinese: what is wrong and what to do
  QString detail;    // in English: the same, naming the file

  // The text of the message box: headline, file and advice, an empty line, the detail.
  QString text() const;
};

// Each message names the file as it really is (a link by where it leads) and, for a file that is
// not the user's own, how the user puts their own in its place (`places`), with the command.

// A link that leads nowhere is named with where it leads and the commands that work on such a
// link; a file that cannot be read, with what fits the reason (chmod only where the file's own
// mode is the reason). `look` is what the file system says of `file` (look_at(file) when not
// given).

// velkaro.ini at `file`, one of `places`, cannot be used for `error`.
StartMessage settings_message(const Places& places, const std::filesystem::path& file,
                              const SettingsError& error);
StartMessage settings_message(const Places& places, const std::filesystem::path& file,
                              const SettingsError& error, const FileLook& look);

// The dictionary file `file`, one of `places`, did not open for `error`; `settings` (read from
// `settings_file`, or the defaults when nothing is there) says where the password came from. A
// wrong password for the user's own dictionary points at the user's own settings file first,
// with the command that makes it; for the program's dictionary opened because the user's own is
// gone, at putting the user's back; a password that an unquoted ";" ended is pointed out.
StartMessage dictionary_message(const Places& places, const std::filesystem::path& file,
                                const Error& error, const Settings& settings,
                                const std::filesystem::path& settings_file);
StartMessage dictionary_message(const Places& places, const std::filesystem::path& file,
                                const Error& error, const Settings& settings,
                                const std::filesystem::path& settings_file, const FileLook& look);

// The help file `file` cannot be shown for `error` (or the help viewer cannot be loaded).
StartMessage help_message(const std::filesystem::path& file, const Error& error);

// `path` written for a shell: as it is when it holds nothing a shell would take apart, else in
// single quotes.
QString shell_word(const std::filesystem::path& path);

}  // namespace velkaro::app
