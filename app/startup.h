// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up: the settings are read and the dictionary is opened (the Load step) while Form1 is
// built, and only then is the window shown.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <variant>

#include "app/main_window.h"
#include "app/open_notice.h"
#include "program_files/places.h"
#include "program_files/settings.h"
#include "base/result.h"

namespace velkaro::app {

struct Started {
  std::unique_ptr<MainWindow> window;  // shown, the focus on Command1
  Settings settings;
  std::filesystem::path dictionary_file;  // the dictionary the window uses
};

// What the start-up thread found: the settings, then the dictionary opened with their password,
// each from the first of its places (program_files/places.h) where anything stands.
struct Opened {
  std::filesystem::path settings_file;
  std::variant<Settings, SettingsError> settings;
  std::filesystem::path dictionary_file;        // empty when the settings are unusable
  std::optional<Result<dictionary::Store>> store;  // none when the settings are unusable
};

// The settings being read and the dictionary being opened on a thread of its own (the Load
// step's open, which needs neither the QApplication nor a widget), so that a slow disk holds
// neither the connection to the display nor the building of the window, and the open overlaps
// them. No open begins when the settings are unusable.
struct Opening {
  Places places;
  std::unique_ptr<OpenProgress> progress;  // which file the thread reads now
  std::future<Opened> opened;
  std::chrono::steady_clock::time_point began;  // when the thread began
};

// Begins to read the settings and open the dictionary, each found in the user's folders (named
// by `environment`) before `program_folder`. Reads nothing itself; needs no QApplication.
Opening begin_opening(std::filesystem::path program_folder,
                      const Environment& environment = process_environment);

// Starts the program once `opening` has begun. When the settings or the dictionary cannot be
// read, a message box names the file and the reason (never the password); it has been closed by
// the time the error is returned, and no window is left.
Result<Started> start(Opening opening);


}  // namespace velkaro::app
