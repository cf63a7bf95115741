// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_player.h"

#include "app/modules.h"

namespace velkaro::app {

// Passes each recording on to a player made by the sound module at the first play and then kept.
LazyPlayer::LazyPlayer() = default;
LazyPlayer::~LazyPlayer() = default;

void LazyPlayer::play(const std::filesystem::path& file) {
  if (!player_) {
    Result<std::unique_ptr<audio::Player>> made =
        make_from_module<audio::Player>(VELKARO_SOUND_MODULE, "velkaro_make_player");
    // A failed load is silent; player_ stays null and the next call tries again.
    if (!made) return;
    player_ = std::move(made).value();
  }
  player_->play(file);
}

}  // namespace velkaro::app
