// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/sound_file.h"

namespace velkaro::audio {

// Opens a file through libsndfile and hands it on only with a positive channel count and sample
// rate, which the player later divides by.
Result<SoundFile> SoundFile::open(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
  if (handle == nullptr) return Error{ErrorCode::InvalidInput, sf_strerror(nullptr)};
  if (info.channels <= 0 || info.samplerate <= 0) {
    // No SoundFile owns the handle yet, so it is closed by hand.
    sf_close(handle);
    return Error{ErrorCode::InvalidInput, "it has no channels or no sample rate"};
  }
  return SoundFile(handle, info);
}

}  // namespace velkaro::audio
