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
struct Opening {
  std::filesystem::path program_folder;
  std::variant<Settings, SettingsError> settings;
  std::future<Result<dictionary::Store>> store;  // invalid when the settings are unusable
  std::chrono::steady_clock::time_point began;     // when the open began
};

// Reads the settings below `program_folder` and begins the open. Needs no QApplication.
Opening begin_opening(std::filesystem::path program_folder);

// Starts the program once `opening` has begun. When the settings or the dictionary cannot be
// read, a message box names the file and the reason (never the password); it has been closed by
// the time the error is returned, and no window is left.
Result<Started> start(Opening opening);

// start(begin_opening(program_folder)).
Result<Started> start(const std::filesystem::path& program_folder);

}  // namespace velkaro::app
