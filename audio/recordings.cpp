// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/recordings.h"

#include <algorithm>
#include <system_error>

#include "dictionary/field_value.h"

namespace velkaro::audio {

namespace {

namespace fs = std::filesystem;

// Turns a reading into a file name that stays inside one folder, then looks for that file. The
// exact name is tried straight on the disk; only a miss brings in the listing, keyed by
// upper-cased name. The listing is filled on first need inside const methods and then kept, so
// concurrent calls on one object need outside locking.
constexpr std::u16string_view kExtension = u".wav";
// Compared with names that are already upper-cased, so it must be in upper case itself.
constexpr std::u16string_view kUpperExtension = u".WAV";

// The file name as UTF-16; nothing when it is not valid in the native encoding.
std::optional<std::u16string> name_as_text(const fs::path& name) {
  try {
    return name.u16string();
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
}

std::optional<fs::path> path_of(std::u16string_view file_name) {
  try {
    return fs::path(file_name);
  } catch (const fs::filesystem_error&) {
    return std::nullopt;  // an unpaired surrogate has no native spelling
  }
}

bool is_ordinary_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

Error no_file(const std::string& reason) { return Error{ErrorCode::InvalidInput, reason}; }

}  // namespace

Result<fs::path> recording_file_name(std::u16string_view reading) {
  if (reading == u"." || reading == u"..") return no_file("it names a folder (. or ..)");
  if (reading.find(u'/') != std::u16string_view::npos) return no_file("it holds \"/\"");
  if (reading.find(u'\\') != std::u16string_view::npos) return no_file("it holds \"\\\"");
  if (reading.find(u'\0') != std::u16string_view::npos) return no_file("it holds a NUL");
  std::u16string file_name(reading);
  file_name += kExtension;
  std::optional<fs::path> name = path_of(file_name);
  if (!name) return no_file("it holds an unpaired surrogate, which no file name can spell");
  // Appending a path with a root of its own with the / operator can replace the folder instead of
  // extending it.
  if (name->has_root_path()) return no_file("it is an absolute path");  // e.g. a drive name
  return std::move(*name);
}

RecordingFolder::RecordingFolder(fs::path folder) : folder_(std::move(folder)) {}

std::optional<fs::path> RecordingFolder::recording_of(std::u16string_view reading) const {
  const Result<fs::path> name = recording_file_name(reading);
  if (!name) return std::nullopt;
  const fs::path exact = folder_ / *name;
  // A hit here avoids reading the folder, and it also finds a file added after the listing was
  // made.
  if (is_ordinary_file(exact)) return exact;
  std::u16string file_name(reading);
  file_name += kExtension;
  const Listing& files = listing();
  // The extension is upper-cased along with the reading: "cat" is looked up as "CAT.WAV" and so
  // finds Cat.wav.
  const auto found = files.by_upper_name.find(dictionary::upper_cased(file_name));
  if (found == files.by_upper_name.end()) return std::nullopt;
  return found->second;
}

std::vector<fs::path> RecordingFolder::recordings() const { return listing().recordings; }

const RecordingFolder::Listing& RecordingFolder::listing() const {
  if (listing_) return *listing_;
  // Stored before the scan, so a folder that cannot be read leaves an empty listing, which is kept
  // and not tried again.
  Listing& files = listing_.emplace();
  std::error_code error;
  for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code status_error;
    // The entry has its own error code: one that cannot be examined is skipped, while an error in
    // the outer code ends the loop.
    if (!entry->is_regular_file(status_error)) continue;
    const fs::path name = entry->path().filename();
    const std::optional<std::u16string> text = name_as_text(name);
    if (!text) continue;
    std::u16string upper = dictionary::upper_cased(*text);
    // Tested before the name is moved into the map below. Every case variant goes into this list,
    // not just the one chosen for the map.
    if (upper.ends_with(kUpperExtension)) files.recordings.push_back(entry->path());
    // Of several names equal without regard to case, the first byte by byte, so the choice
    // never depends on the order in which the folder lists them.
    const auto [chosen, added] = files.by_upper_name.try_emplace(std::move(upper), entry->path());
    // With a.wav and A.wav in the folder, both under "A.WAV", A.wav is kept, as 0x41 sorts before
    // 0x61.
    if (!added && name.native() < chosen->second.filename().native()) {
      chosen->second = entry->path();
    }
  }
  std::sort(files.recordings.begin(), files.recordings.end(),
            [](const fs::path& a, const fs::path& b) {
              return a.filename().native() < b.filename().native();
            });
  return files;
}

}  // namespace velkaro::audio
