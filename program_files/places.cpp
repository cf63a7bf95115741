// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/places.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "app/settings.h"
#include "dictionary/store.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;

const fs::path kFolderName = "velkaro";

// $variable when it is an absolute path, else $HOME/fallback; none without either.
std::optional<fs::path> base_folder(const Environment& environment, const char* variable,
                                    const char* fallback) {
  if (const std::optional<std::string> value = environment(variable)) {
    const fs::path folder(*value);
    if (folder.is_absolute()) return folder;
  }
  const std::optional<std::string> home = environment("HOME");
  if (!home || !fs::path(*home).is_absolute()) return std::nullopt;
  return fs::path(*home) / fallback;
}

// `own` (when there is one) before `beside`.
std::vector<fs::path> in_order(const std::optional<fs::path>& own, fs::path beside) {
  std::vector<fs::path> places;
  if (own) places.push_back(*own);
  places.push_back(std::move(beside));
  return places;
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

Places::Places(fs::path program_folder, const Environment& environment)
    : program_folder_(std::move(program_folder)) {
  if (auto data = base_folder(environment, "XDG_DATA_HOME", ".local/share")) {
    data_ = *data / kFolderName;
  }
  if (auto config = base_folder(environment, "XDG_CONFIG_HOME", ".config")) {
    config_ = *config / kFolderName;
  }
}

std::vector<fs::path> Places::dictionary_files() const {
  const fs::path beside = dictionary::dictionary_path(program_folder_);
  return in_order(data_ ? std::optional(*data_ / beside.filename()) : std::nullopt, beside);
}

std::vector<fs::path> Places::settings_files() const {
  const fs::path beside = settings_path(program_folder_);
  return in_order(config_ ? std::optional(*config_ / beside.filename()) : std::nullopt, beside);
}

std::vector<fs::path> Places::sound_folders() const {
  return in_order(data_ ? std::optional(*data_ / "sound") : std::nullopt, program_folder_ / "sound");
}

fs::path first_present(const std::vector<fs::path>& places) {
  // The last place is the answer whatever it holds, so it is not looked at.
  for (std::size_t i = 0; i + 1 < places.size(); ++i) {
    std::error_code error;
    if (fs::symlink_status(places[i], error).type() != fs::file_type::not_found) return places[i];
  }
  return places.back();
}

FileLook look_at(const fs::path& path) {
  FileLook look;
  std::error_code error;
  struct stat found {};
  if (fs::is_symlink(path, error) && ::stat(path.c_str(), &found) != 0 && errno == ENOENT) {
    const fs::path target = fs::read_symlink(path, error);
    if (!error) look.dangling_target = target.is_absolute() ? target : path.parent_path() / target;
    return look;
  }
  if (::stat(path.c_str(), &found) != 0) {
    if (errno != EACCES) return look;
    // The first folder on the way that may not be entered.
    fs::path folder;
    for (const fs::path& part : fs::absolute(path, error).parent_path()) {
      folder /= part;
      if (::access(folder.c_str(), X_OK) != 0) {
        look.refusal = FileLook::Refusal::FolderMode;
        look.folder = folder;
        break;
      }
    }
    return look;
  }
  if (::access(path.c_str(), R_OK) == 0 || errno != EACCES) return look;
  // The files of /proc and /sys have modes that chmod cannot change.
  struct statfs system {};
  if (::statfs(path.c_str(), &system) == 0 &&
      (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC)) {
    return look;
  }
  look.refusal = FileLook::Refusal::FileMode;
  look.owned = found.st_uid == ::getuid();
  return look;
}

fs::path real_path(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

}  // namespace velkaro::app
