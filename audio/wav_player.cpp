// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wav_player.h"

#include <sndfile.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <optional>

#include "audio/sound_file.h"

namespace velkaro::audio {

namespace {
using namespace std::chrono_literals;

constexpr float kVolume = 0.5f;
// Silence fed after the last sample: a margin for the sink's estimate of what it has played.
constexpr auto kTail = 250ms;
// How often, and how long at most, to wait for the sink to play what it holds.
constexpr auto kDrainPoll = 20ms;
constexpr auto kDrainLimit = 2s;
}  // namespace

// The samples of a sound file as 32-bit float PCM, decoded as the sink reads them, followed by
// a short silence.
class SoundFileStream final : public QIODevice {
 public:
  // Opens `path`; false when libsndfile cannot decode it.
  bool open_file(const std::filesystem::path& path) {
    Result<SoundFile> opened = SoundFile::open(path);
    if (!opened) return false;
    file_ = std::move(*opened);
    const SF_INFO& info = file_->info();
    format_.setSampleFormat(QAudioFormat::Float);
    format_.setChannelCount(info.channels);
    format_.setSampleRate(info.samplerate);
    tail_frames_left_ = info.samplerate * std::chrono::milliseconds(kTail).count() / 1000;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  const QAudioFormat& format() const noexcept { return format_; }
  // The duration of the samples decoded so far, without the silence after them.
  std::chrono::microseconds decoded() const {
    return std::chrono::microseconds(frames_decoded_ * 1'000'000 / format_.sampleRate());
  }

  bool isSequential() const override { return true; }
  bool atEnd() const override { return file_done_ && tail_frames_left_ == 0; }

 protected:
  qint64 readData(char* data, qint64 max_size) override {
    const int channels = format_.channelCount();
    const sf_count_t frames = max_size / format_.bytesPerFrame();
    auto* samples = reinterpret_cast<float*>(data);
    sf_count_t done = 0;
    if (!file_done_ && frames > 0) {
      done = sf_readf_float(file_->handle(), samples, frames);
      // The end, or damage: what was decoded is played.
      if (done < frames) file_done_ = true;
      frames_decoded_ += done;
    }
    const sf_count_t silence = std::min(frames - done, tail_frames_left_);
    std::fill_n(samples + done * channels, silence * channels, 0.0f);
    tail_frames_left_ -= silence;
    return (done + silence) * format_.bytesPerFrame();
  }

  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::optional<SoundFile> file_;
  QAudioFormat format_;
  bool file_done_ = false;
  sf_count_t frames_decoded_ = 0;
  sf_count_t tail_frames_left_ = 0;
};

WavPlayer::WavPlayer(QObject* parent) : QObject(parent) {
  drain_timer_.setInterval(kDrainPoll);
  connect(&drain_timer_, &QTimer::timeout, this, &WavPlayer::finish_once_played);
}

WavPlayer::~WavPlayer() { release(); }

void WavPlayer::release() {
  drain_timer_.stop();
  // Stopped first: a sink destroyed while active runs its own queued feed on a closed stream.
  if (sink_ != nullptr) sink_->stop();
  sink_.reset();
  stream_.reset();
}

void WavPlayer::play(const std::filesystem::path& file) {
  release();

  auto stream = std::make_unique<SoundFileStream>();
  if (!stream->open_file(file)) return;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !device.isFormatSupported(stream->format())) return;

  auto sink = std::make_unique<QAudioSink>(device, stream->format());
  sink->setVolume(kVolume);
  // Queued, so that the sink is never stopped from inside its own signal.
  connect(sink.get(), &QAudioSink::stateChanged, this, &WavPlayer::on_sink_state_changed,
          Qt::QueuedConnection);
  sink->start(stream.get());
  if (sink->error() != QAudio::NoError) {
    sink->stop();
    return;
  }
  stream_ = std::move(stream);
  sink_ = std::move(sink);
}

void WavPlayer::on_sink_state_changed() {
  // A passing underrun leaves the sink idle before the stream ends: it resumes on its own.
  if (sink_ == nullptr || drain_timer_.isActive()) return;
  if (sink_->state() != QAudio::IdleState || !stream_->atEnd()) return;
  drain_deadline_ = std::chrono::steady_clock::now() + kDrainLimit;
  drain_timer_.start();
  finish_once_played();
}

// The sink has taken every sample; it is stopped once it reports the last one played (or after
// a limit, for an output that never reports).
void WavPlayer::finish_once_played() {
  if (sink_->processedUSecs() < stream_->decoded().count() &&
      std::chrono::steady_clock::now() < drain_deadline_) {
    return;
  }
  drain_timer_.stop();
  sink_->stop();
  emit finished();
}

}  // namespace velkaro::audio
