// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player of recordings, loaded from the sound module at the first recording played: the
// sound server's client and libsndfile are not loaded until then.

#include <filesystem>
#include "app/modules.h"
#include "audio/reading_playback.h"

namespace velkaro::app {

class LazyPlayer final : public audio::Player {
 public:
  LazyPlayer();
  ~LazyPlayer() override;

  // Without the sound module nothing is played, as for a file that cannot be played.
  void play(const std::filesystem::path& file) override;

 private:
  LoadedAtFirstUse<audio::Player> player_;
};

}  // namespace velkaro::app
