// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether libsndfile can decode a file, and the open file to decode: the player decodes
// recordings so and `velkaro-dict verify` checks them so. No Qt.

#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

namespace velkaro::audio {

// A sound file opened for decoding, as the player decodes it: libsndfile opens it and it has
// at least one channel and a sample rate.
class SoundFile {
 public:
  static Result<SoundFile> open(const std::filesystem::path& file);
  // The same for a file open for reading, read from its start; the descriptor stays the
  // caller's, and open while the SoundFile is used.
  static Result<SoundFile> open(int descriptor);

  // Whether it is a WAV file (RIFF WAVE, WAVE_FORMAT_EXTENSIBLE or RF64), as the recordings
  // are: libsndfile decodes other formats too, which other players may not.
  bool is_wav() const noexcept;
  // The name of its format, as libsndfile gives it ("AU (Sun/NeXT)").
  std::string format_name() const;

  SNDFILE* handle() const noexcept { return handle_.get(); }
  const SF_INFO& info() const noexcept { return info_; }

 private:
  struct Close {
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
  };
  SoundFile(SNDFILE* handle, const SF_INFO& info) : handle_(handle), info_(info) {}
  static Result<SoundFile> opened(SNDFILE* handle, const SF_INFO& info);

  std::unique_ptr<SNDFILE, Close> handle_;
  SF_INFO info_;
};

}  // namespace velkaro::audio
