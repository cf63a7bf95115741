// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback of the recording of the selected reading: sound/<reading>.wav under the program folder.

#include <filesystem>

#include "lookup/window_operations.h"

namespace velkaro::audio {

// Plays one file; a new file replaces the one playing. Returns at once.
class Player {
 public:
  virtual ~Player() = default;
  virtual void play(const std::filesystem::path& file) = 0;
};

// The selected item of List2 → its recording, handed to `player` when it exists; else nothing.
void play_selected_reading(const std::filesystem::path& program_folder,
                           const lookup::WindowOperations& window, Player& player);

}  // namespace velkaro::audio
