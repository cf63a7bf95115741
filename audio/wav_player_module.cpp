// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module: the player on Qt's audio output, with Qt Multimedia and libsndfile, loaded
// by the program at the first recording played.

#include <memory>

#include "audio/wav_player.h"

extern "C" std::unique_ptr<velkaro::audio::Player> velkaro_make_player() {
  return std::make_unique<velkaro::audio::WavPlayer>();
}
