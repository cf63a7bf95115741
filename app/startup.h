// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up: Form1 is built, the settings are read, the dictionary is opened (the Load step),
// and only then is the window shown.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <variant>

#include "app/main_window.h"
#include "app/places.h"
#include "app/settings.h"
#include "base/result.h"

namespace velkaro::app {

struct Started {
  std::unique_ptr<MainWindow> window;  // shown, the focus on Command1
  Settings settings;
};

// The settings read and the dictionary being opened on a thread of its own (the Load step's open,
// which needs neither the QApplication nor a widget), so that the open overlaps the connection
// to the display and the building of the window. No open begins when the settings are unusable.
// The files are the first of their places (app/places.h) where anything stands.
struct Opening {
  Places places;
  std::filesystem::path settings_file;
  std::variant<Settings, SettingsError> settings;
  std::filesystem::path dictionary_file;
  std::future<Result<dictionary::Store>> store;  // invalid when the settings are unusable
  std::chrono::steady_clock::time_point began;     // when the open began
};

// Reads the settings and begins the open of the dictionary, each found in the user's folders
// (named by `environment`) before `program_folder`. Needs no QApplication.
Opening begin_opening(std::filesystem::path program_folder,
                      const Environment& environment = process_environment);

// Starts the program once `opening` has begun. When the settings or the dictionary cannot be
// read, a message box names the file and the reason (never the password); it has been closed by
// the time the error is returned, and no window is left.
Result<Started> start(Opening opening);


}  // namespace velkaro::app
