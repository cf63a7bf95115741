// SPDX-License-Identifier: GPL-3.0-or-later
// Plays recordings through WavPlayer, for the sound test: the first file, then each further
// file after the given delay, replacing the one before; ends as soon as the last one has been
// heard (status 0), or 10 s after its start without that (status 1).
//   play_recordings FILE [DELAY_MS FILE]...

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/wav_player.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s FILE [DELAY_MS FILE]...\n", argv[0]);
    return 2;
  }
  using namespace std::chrono_literals;
  std::mutex mutex;
  std::condition_variable changed;
  std::filesystem::path heard;
  velkaro::audio::WavPlayer player([&](const std::filesystem::path& file) {
    const std::lock_guard lock(mutex);
    heard = file;
    changed.notify_all();
  });

  auto at = std::chrono::steady_clock::now();
  player.play(argv[1]);
  std::filesystem::path last = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    at += std::chrono::milliseconds(std::atoi(argv[i]));
    std::this_thread::sleep_until(at);
    last = argv[i + 1];
    player.play(last);
  }
  std::unique_lock lock(mutex);
  // A file that cannot be played is never heard.
  const bool ended = changed.wait_until(lock, at + 10s, [&] { return heard == last; });
  if (!ended) std::fprintf(stderr, "%s was not heard to its end\n", last.c_str());
  return ended ? 0 : 1;
}
