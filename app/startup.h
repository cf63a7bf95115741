#pragma once
// Start-up: Form1 is built, the settings are read, the dictionary is opened (the Load step),
// and only then is the window shown.

#include <filesystem>
#include <memory>

#include "app/main_window.h"
#include "app/settings.h"
#include "base/result.h"

namespace velkaro::app {

struct Started {
  std::unique_ptr<MainWindow> window;  // shown, the focus on Command1
  Settings settings;
};

// Starts the program on the files below `program_folder`. When the settings or the dictionary
// cannot be read, a message box names the file and the reason (never the password); it has
// been closed by the time the error is returned, and no window is left.
Result<Started> start(const std::filesystem::path& program_folder);

}  // namespace velkaro::app
