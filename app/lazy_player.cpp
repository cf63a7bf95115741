// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_player.h"

namespace velkaro::app {

LazyPlayer::LazyPlayer() : player_(VELKARO_SOUND_MODULE, "velkaro_make_player") {}
LazyPlayer::~LazyPlayer() = default;

void LazyPlayer::play(const std::filesystem::path& file) {
  if (Result<audio::Player*> player = player_.get()) (*player)->play(file);
}

}  // namespace velkaro::app
