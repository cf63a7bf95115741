// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback of a reading's recording: sound/<reading>.wav under the program folder.

#include <filesystem>
#include <string_view>

namespace velkaro::audio {

// Plays one file; a new file replaces the one playing. Returns at once.
class Player {
 public:
  virtual ~Player() = default;
  virtual void play(const std::filesystem::path& file) = 0;
};

// The recording of `reading`, handed to `player` when it exists; else nothing.
void play_reading(const std::filesystem::path& program_folder, std::u16string_view reading,
                  Player& player);

}  // namespace velkaro::audio
