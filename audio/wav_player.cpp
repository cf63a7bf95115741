// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wav_player.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sndfile.h>

#include <optional>
#include <utility>
#include <vector>

#include "audio/sound_file.h"
#include "base/result.h"

namespace velkaro::audio {

namespace {

// libpulse's description of a stream's samples, as pa_stream_new takes it.
template <class Format>
Format format_taken_by(pa_stream* (*)(pa_context*, const char*, const Format*,
                                      const pa_channel_map*));
using SampleFormat = decltype(format_taken_by(&pa_stream_new));

// A rate and a channel count the sound server takes.
bool is_valid(const SampleFormat& format) {
  return format.rate > 0 && format.rate <= PA_RATE_MAX && format.channels > 0 &&
         format.channels <= PA_CHANNELS_MAX;
}

constexpr float kVolume = 0.5f;

// The main loop's lock, held for a scope. Taken only off the loop's thread: the loop runs its
// callbacks with the lock already held.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace

// The main loop, the connection to the server and the recording in hand. Everything in it is
// touched with the loop's lock held: by play() and the destructor on the caller's thread, by
// the callbacks on the loop's thread.
class WavPlayer::Connection {
 public:
  explicit Connection(Finished on_finished) : on_finished_(std::move(on_finished)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }

  // Everything is released under the lock while the loop runs, and only then is the loop
  // stopped: the connection's events are never removed behind the loop's back.
  ~Connection() {
    if (loop_ == nullptr) return;
    {
      LoopLock lock(loop_);
      drop_recording();
      if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
      }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void play(const std::filesystem::path& path) {
    if (loop_ == nullptr) return;
    // Opened (and its header read) before the lock, so the loop is not held up by the file.
    Result<SoundFile> file = SoundFile::open(path);
    LoopLock lock(loop_);
    drop_recording();
    if (!file) return;
    recording_.emplace(Recording{path, std::move(*file)});
    if (!connect()) return drop_recording();
    // Otherwise the stream is started once the connection is ready.
    if (pa_context_get_state(context_) == PA_CONTEXT_READY) start_stream();
  }

 private:
  // A recording being played: decoded as the stream asks for samples.
  struct Recording {
    std::filesystem::path path;
    SoundFile file;
    pa_stream* stream = nullptr;
    pa_operation* drain = nullptr;
  };

  // A connection to the server, a new one when there is none or the last one was lost; false
  // when none can be made. A failure to connect later reaches the state callback.
  bool connect() {
    if (context_ != nullptr) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) return true;
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Velkaro");
    if (context_ == nullptr) return false;
    pa_context_set_state_callback(context_, &Connection::on_context_state, this);
    return pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0;
  }

  void start_stream() {
    const SF_INFO& info = recording_->file.info();
    SampleFormat format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(info.samplerate), 0};
    if (info.channels > static_cast<int>(PA_CHANNELS_MAX)) return drop_recording();
    format.channels = static_cast<uint8_t>(info.channels);
    if (!is_valid(format)) return drop_recording();
    pa_channel_map map;
    pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_stream* stream = pa_stream_new(context_, "recording", &format, &map);
    if (stream == nullptr) return drop_recording();
    recording_->stream = stream;
    pa_stream_set_state_callback(stream, &Connection::on_stream_state, this);
    pa_stream_set_write_callback(stream, &Connection::on_write, this);
    if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr) < 0) {
      drop_recording();
    }
  }

  // Stops the recording in hand, if any: its stream leaves the server, unheard samples with it.
  void drop_recording() {
    if (!recording_) return;
    if (recording_->drain != nullptr) {
      pa_operation_cancel(recording_->drain);
      pa_operation_unref(recording_->drain);
    }
    if (pa_stream* stream = recording_->stream; stream != nullptr) {
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    recording_.reset();
  }

  bool plays(const pa_stream* stream) const {
    return recording_ && recording_->stream == stream;
  }

  static void on_context_state(pa_context* context, void* self) {
    auto& connection = *static_cast<Connection*>(self);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        if (connection.recording_ && connection.recording_->stream == nullptr) {
          connection.start_stream();
        }
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        connection.drop_recording();
        break;
      default:
        break;
    }
  }

  static void on_stream_state(pa_stream* stream, void* self) {
    auto& connection = *static_cast<Connection*>(self);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && connection.plays(stream)) {
      connection.drop_recording();
    }
  }

  // The stream asks for `bytes`: the next samples at half volume, and after the last one a
  // drain, whose end is the recording's.
  static void on_write(pa_stream* stream, size_t bytes, void* self) {
    auto& connection = *static_cast<Connection*>(self);
    if (!connection.plays(stream) || connection.recording_->drain != nullptr) return;
    Recording& recording = *connection.recording_;
    const auto channels = static_cast<size_t>(recording.file.info().channels);
    const size_t frame_bytes = channels * sizeof(float);
    const auto frames = static_cast<sf_count_t>(bytes / frame_bytes);
    std::vector<float>& samples = connection.samples_;
    samples.resize(static_cast<size_t>(frames) * channels);
    // Fewer than asked: the end, or damage, after which what was decoded is played.
    const sf_count_t decoded = sf_readf_float(recording.file.handle(), samples.data(), frames);
    if (decoded > 0) {
      const size_t count = static_cast<size_t>(decoded) * channels;
      for (size_t i = 0; i < count; ++i) samples[i] *= kVolume;
      pa_stream_write(stream, samples.data(), count * sizeof(float), nullptr, 0,
                      PA_SEEK_RELATIVE);
    }
    if (decoded < frames) {
      recording.drain = pa_stream_drain(stream, &Connection::on_drained, self);
      if (recording.drain == nullptr) connection.drop_recording();
    }
  }

  static void on_drained(pa_stream* stream, int success, void* self) {
    auto& connection = *static_cast<Connection*>(self);
    if (!connection.plays(stream)) return;
    // The operation ends with this call: released, not cancelled.
    pa_operation_unref(std::exchange(connection.recording_->drain, nullptr));
    const std::filesystem::path path = connection.recording_->path;
    connection.drop_recording();
    if (success != 0 && connection.on_finished_) connection.on_finished_(path);
  }

  Finished on_finished_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::optional<Recording> recording_;
  std::vector<float> samples_;
};

WavPlayer::WavPlayer(Finished on_finished)
    : connection_(std::make_unique<Connection>(std::move(on_finished))) {}

WavPlayer::~WavPlayer() = default;

void WavPlayer::play(const std::filesystem::path& file) { connection_->play(file); }

}  // namespace velkaro::audio
