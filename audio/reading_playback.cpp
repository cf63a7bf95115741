// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/reading_playback.h"

#include <optional>

#include "audio/recordings.h"

namespace velkaro::audio {

void play_reading(const std::filesystem::path& program_folder, std::u16string_view reading,
                  Player& player) {
  const RecordingFolder sound(program_folder / "sound");
  const std::optional<std::filesystem::path> file = sound.recording_of(reading);
  if (file) player.play(*file);
}

}  // namespace velkaro::audio
