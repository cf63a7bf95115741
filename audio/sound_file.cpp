// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/sound_file.h"

namespace velkaro::audio {

Result<SoundFile> SoundFile::open(const std::filesystem::path& file) {
  SF_INFO info{};
  return opened(sf_open(file.c_str(), SFM_READ, &info), info);
}

Result<SoundFile> SoundFile::open(int descriptor) {
  SF_INFO info{};
  return opened(sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE), info);
}

Result<SoundFile> SoundFile::opened(SNDFILE* handle, const SF_INFO& info) {
  if (handle == nullptr) return Error{ErrorCode::InvalidInput, sf_strerror(nullptr)};
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(handle);
    return Error{ErrorCode::InvalidInput, "it has no channels or no sample rate"};
  }
  return SoundFile(handle, info);
}

bool SoundFile::is_wav() const noexcept {
  const int major = info_.format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

std::string SoundFile::format_name() const {
  SF_FORMAT_INFO format{};
  format.format = info_.format & SF_FORMAT_TYPEMASK;
  sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format);
  return format.name != nullptr ? format.name : "another format";
}

}  // namespace velkaro::audio
