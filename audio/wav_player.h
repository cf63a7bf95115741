// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A player of recordings on Qt's audio output: the file is decoded to PCM and fed to one
// QAudioSink, which is stopped only once the sink has played its last sample.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "audio/reading_playback.h"

QT_BEGIN_NAMESPACE
class QAudioSink;
QT_END_NAMESPACE

namespace velkaro::audio {

class SoundFileStream;

// Plays once at volume 0.5, normal rate, as recorded (centred), never muted. A file that cannot
// be decoded or played is skipped without a word; a new file stops the one playing.
class WavPlayer final : public QObject, public Player {
  Q_OBJECT

 public:
  explicit WavPlayer(QObject* parent = nullptr);
  ~WavPlayer() override;

  void play(const std::filesystem::path& file) override;

 signals:
  // The current recording has been heard to its end. Not sent for one that is replaced.
  void finished();

 private:
  void release();
  void on_sink_state_changed();
  void finish_once_played();

  std::unique_ptr<SoundFileStream> stream_;
  std::unique_ptr<QAudioSink> sink_;
  QTimer drain_timer_;
  std::chrono::steady_clock::time_point drain_deadline_;
};

}  // namespace velkaro::audio
