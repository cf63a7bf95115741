// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/reading_playback.h"

#include <optional>

#include "audio/recordings.h"

namespace velkaro::audio {

// Builds a new RecordingFolder for each folder on each call, so files added since the last call
// are found; a match in an earlier folder, even by case alone, wins over an exact name in a later
// one.
void play_reading(std::span<const std::filesystem::path> sound_folders, std::u16string_view reading,
                  Player& player) {
  for (const std::filesystem::path& folder : sound_folders) {
    if (const std::optional<std::filesystem::path> file = RecordingFolder(folder).recording_of(reading)) {
      player.play(*file);
      return;
    }
  }
}

}  // namespace velkaro::audio
