#include "audio/reading_playback.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "dictionary/field_value.h"

namespace velkaro::audio {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kExtension = u".wav";

// A reading names a file inside sound/ only when it can neither leave that folder nor name it
// or its parent.
bool names_a_file_in_folder(std::u16string_view reading) {
  if (reading == u"." || reading == u"..") return false;
  return reading.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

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

// Among the ordinary files of `folder` whose names equal `file_name` after upper-casing both,
// the one whose native name sorts first byte by byte, so the choice never depends on the order
// in which the folder lists them.
std::optional<fs::path> file_ignoring_case(const fs::path& folder, std::u16string_view file_name) {
  const std::u16string wanted = dictionary::upper_cased(file_name);
  std::optional<fs::path> chosen;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path name = entry->path().filename();
    if (chosen && name.native() >= chosen->filename().native()) continue;
    const std::optional<std::u16string> text = name_as_text(name);
    if (!text || text->size() != wanted.size() || dictionary::upper_cased(*text) != wanted) {
      continue;
    }
    std::error_code status_error;
    if (entry->is_regular_file(status_error)) chosen = entry->path();
  }
  return chosen;
}

// sound/<reading>.wav under the program folder when it is an ordinary file; else a file there
// whose name matches without regard to letter case; else nothing.
std::optional<fs::path> recording_of(const fs::path& program_folder, std::u16string_view reading) {
  if (!names_a_file_in_folder(reading)) return std::nullopt;
  std::u16string file_name(reading);
  file_name += kExtension;
  const std::optional<fs::path> name = path_of(file_name);
  if (!name || name->has_root_path()) return std::nullopt;  // e.g. a drive name on Windows

  const fs::path folder = program_folder / "sound";
  const fs::path exact = folder / *name;
  if (is_ordinary_file(exact)) return exact;
  return file_ignoring_case(folder, file_name);
}

}  // namespace

void play_selected_reading(const fs::path& program_folder, const lookup::WindowOperations& window,
                           Player& player) {
  constexpr lookup::ListBox kReadings = lookup::ListBox::List2;
  const int index = window.selected_index(kReadings);
  if (index < 0 || index >= window.count(kReadings)) return;
  const std::optional<fs::path> file = recording_of(program_folder, window.item(kReadings, index));
  if (file) player.play(*file);
}

}  // namespace velkaro::audio
