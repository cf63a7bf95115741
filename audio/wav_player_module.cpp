// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module: the player on the sound server, with libpulse and libsndfile, loaded by the
// program at the first recording played.

#include <memory>

#include "audio/wav_player.h"

// A new player, owned by the caller; a plain pointer, as a function of C linkage returns.
extern "C" velkaro::audio::Player* velkaro_make_player() {
  return std::make_unique<velkaro::audio::WavPlayer>().release();
}
