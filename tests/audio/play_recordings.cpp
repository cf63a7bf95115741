// SPDX-License-Identifier: GPL-3.0-or-later
// Plays recordings through WavPlayer, for the sound test: the first file, then each further
// file after the given delay, replacing the one before; ends once the last one has been heard.
//   play_recordings FILE [DELAY_MS FILE]...

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "audio/wav_player.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s FILE [DELAY_MS FILE]...\n", argv[0]);
    return 2;
  }
  velkaro::audio::WavPlayer player;
  // Qt 6.4's PulseAudio layer can abort when the process ends while the server is still
  // reporting a stream that has just closed; let those reports settle first.
  QObject::connect(&player, &velkaro::audio::WavPlayer::finished, &application, [&application] {
    QTimer::singleShot(300, &application, &QCoreApplication::quit);
  });
  player.play(argv[1]);
  int at = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    at += std::atoi(argv[i]);
    const std::filesystem::path file = argv[i + 1];
    QTimer::singleShot(at, &player, [&player, file] { player.play(file); });
  }
  // A file that cannot be played never finishes; give up well after the last start.
  QTimer::singleShot(at + 10000, &application, [] { QCoreApplication::exit(1); });
  return QCoreApplication::exec();
}
