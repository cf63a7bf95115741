// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/reading_playback.h"

#include <optional>

#include "audio/recordings.h"

namespace velkaro::audio {

void play_selected_reading(const std::filesystem::path& program_folder,
                           const lookup::WindowOperations& window, Player& player) {
  constexpr lookup::ListBox kReadings = lookup::ListBox::List2;
  const int index = window.selected_index(kReadings);
  if (index < 0 || index >= window.count(kReadings)) return;
  const RecordingFolder sound(program_folder / "sound");
  const std::optional<std::filesystem::path> file =
      sound.recording_of(window.item(kReadings, index));
  if (file) player.play(*file);
}

}  // namespace velkaro::audio
