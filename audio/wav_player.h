// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A player of recordings on the PulseAudio sound server (PipeWire's too): the file is decoded
// with libsndfile and written to a playback stream of the player's own connection, run by a
// threaded main loop that the player starts, locks around each of its calls, and stops.

#include <filesystem>
#include <functional>
#include <memory>

#include "audio/reading_playback.h"

namespace velkaro::audio {

// Plays once at volume 0.5, normal rate, as recorded (centred), never muted. A file that cannot
// be decoded or played is skipped without a word; a new file stops the one playing. Without a
// sound server nothing is played; the next file tries to connect again.
class WavPlayer final : public Player {
 public:
  // Called with a recording's path once it has been heard to its end (not for one replaced or
  // skipped), on the player's own thread: it must not call back into the player.
  using Finished = std::function<void(const std::filesystem::path&)>;

  explicit WavPlayer(Finished on_finished = {});
  ~WavPlayer() override;
  WavPlayer(const WavPlayer&) = delete;
  WavPlayer& operator=(const WavPlayer&) = delete;

  void play(const std::filesystem::path& file) override;

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace velkaro::audio
