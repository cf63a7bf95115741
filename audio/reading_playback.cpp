// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/reading_playback.h"

#include <optional>
#include <string>

#include "audio/recordings.h"

namespace velkaro::audio {

void play_selected_reading(std::span<const std::filesystem::path> sound_folders,
                           const lookup::WindowOperations& window, Player& player) {
  constexpr lookup::ListBox kReadings = lookup::ListBox::List2;
  const int index = window.selected_index(kReadings);
  if (index < 0 || index >= window.count(kReadings)) return;
  const std::u16string reading = window.item(kReadings, index);
  for (const std::filesystem::path& folder : sound_folders) {
    if (const std::optional<std::filesystem::path> file = RecordingFolder(folder).recording_of(reading)) {
      player.play(*file);
      return;
    }
  }
}

}  // namespace velkaro::audio
