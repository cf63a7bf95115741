// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback of the recording of the selected reading: <reading>.wav in the first recordings folder
// that has it (the user's own, then sound/ beside the program).

#include <filesystem>
#include <span>

#include "lookup/window_operations.h"

namespace velkaro::audio {

// Plays one file; a new file replaces the one playing. Returns at once.
class Player {
 public:
  virtual ~Player() = default;
  virtual void play(const std::filesystem::path& file) = 0;
};

// The selected item of List2 → its recording in the first of `sound_folders` that holds one,
// handed to `player`; else nothing.
void play_selected_reading(std::span<const std::filesystem::path> sound_folders,
                           const lookup::WindowOperations& window, Player& player);

}  // namespace velkaro::audio
