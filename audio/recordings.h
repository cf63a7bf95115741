// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recordings folder (sound/ beside the program): which file a reading's recording is, found
// by the exact name or else without regard to letter case. Standard C++ only, no Qt: the
// playback and `velkaro-dict verify` apply the same rules.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"

namespace velkaro::audio {

// <reading>.wav, the name of a reading's recording inside the recordings folder. A reading may
// not name anything outside that folder: one that holds "/", "\" or a NUL, that is "." or "..",
// or that has no spelling as a file name (an unpaired surrogate) names no file, and the error
// says which.
Result<std::filesystem::path> recording_file_name(std::u16string_view reading);

// A recordings folder. Its listing is read once, when first needed, and kept.
class RecordingFolder {
 public:
  explicit RecordingFolder(std::filesystem::path folder);

  const std::filesystem::path& path() const noexcept { return folder_; }

  // The recording of `reading`: <reading>.wav when that is an ordinary file (a folder of that
  // name does not count); else, among the ordinary files whose names equal it after
  // upper-casing both (the reading lookup's mapping), the one whose native name comes first
  // byte by byte; else nothing. A missing folder holds nothing.
  std::optional<std::filesystem::path> recording_of(std::u16string_view reading) const;

  // The ordinary files whose names end in ".wav" in any letter case, in byte order of name:
  // the files a reading could name.
  std::vector<std::filesystem::path> recordings() const;

 private:
  struct Listing {
    // The upper-cased name of each ordinary file → the file chosen for that name.
    std::unordered_map<std::u16string, std::filesystem::path> by_upper_name;
    std::vector<std::filesystem::path> recordings;
  };
  const Listing& listing() const;

  std::filesystem::path folder_;
  mutable std::optional<Listing> listing_;
};

}  // namespace velkaro::audio
