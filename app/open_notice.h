// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sign of life while the settings file or the dictionary is read slowly (a slow disk or network
// mount): the Load step still ends before the main window is shown, but a start that takes
// longer than a moment puts up a small notice that names the file being read, taken down when
// the reading ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

namespace velkaro::app {

// From the start's beginning: long enough that a usual open (tens of milliseconds, a few hundred
// on a million rows) never flashes a window, short enough that the notice is up within a second
// of a start that waits on the disk.
inline constexpr std::chrono::milliseconds kOpenNoticeDelay{500};

// The object name of the notice's window.
inline constexpr char kOpenNoticeName[] = "open_notice";

// Which file start-up reads now: told by the thread that reads, asked by the notice.
class OpenProgress {
 public:
  enum class Reading { Settings, Dictionary };
  struct Now {
    Reading reading = Reading::Settings;
    std::filesystem::path file;
  };

  void reading(Reading what, std::filesystem::path file);
  Now now() const;

 private:
  mutable std::mutex mutex_;
  Now now_;
};

// Whether the reading has ended, waiting for it up to the time given.
using EndedBy = std::function<bool(std::chrono::steady_clock::time_point)>;

// Returns once `ended_by` says the reading has ended; from `notice_at` on, with Qt's events
// running and a notice that names the file `progress` says is being read. Needs a QApplication.
void wait_with_notice(const EndedBy& ended_by, const OpenProgress& progress,
                      std::chrono::steady_clock::time_point notice_at);

}  // namespace velkaro::app
