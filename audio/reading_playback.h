// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback of a reading's recording: <reading>.wav in the first recordings folder that has it
// (the user's own, then sound/ beside the program).

#include <filesystem>
#include <span>
#include <string_view>

namespace velkaro::audio {

// Plays one file; a new file replaces the one playing. Returns at once.
class Player {
 public:
  virtual ~Player() = default;
  virtual void play(const std::filesystem::path& file) = 0;
};

// The recording of `reading` in the first of `sound_folders` that holds one, handed to
// `player`; else nothing.
void play_reading(std::span<const std::filesystem::path> sound_folders, std::u16string_view reading,
                  Player& player);

}  // namespace velkaro::audio
