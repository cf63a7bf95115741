// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sign of life while the dictionary opens slowly (a slow disk or network mount): the Load
// step still ends before the main window is shown, but an open that takes longer than a moment
// puts up a small notice that names the file, taken down when the open ends.

#include <chrono>
#include <filesystem>
#include <future>

#include "base/result.h"
#include "dictionary/store.h"

namespace velkaro::app {

// From the open's beginning: long enough that a usual open (tens of milliseconds, a few hundred
// on a million rows) never flashes a window, short enough that the notice is up within a second
// of a start that waits on the disk.
inline constexpr std::chrono::milliseconds kOpenNoticeDelay{500};

// The object name of the notice's window.
inline constexpr char kOpenNoticeName[] = "open_notice";

// The open's result, once it is there; while it is not, from `notice_at` on, a notice naming
// `dictionary`, with Qt's events running. Needs a QApplication.
Result<dictionary::Store> wait_for_open(std::future<Result<dictionary::Store>>& store,
                                        const std::filesystem::path& dictionary,
                                        std::chrono::steady_clock::time_point notice_at);

}  // namespace velkaro::app
