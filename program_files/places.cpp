// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/places.h"

#include <cstdlib>
#include <system_error>
#include <utility>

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

fs::path settings_path(const fs::path& program_folder) { return program_folder / "velkaro.ini"; }

bool anything_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

fs::path first_present(const std::vector<fs::path>& places) {
  // The last place is the answer whatever it holds, so it is not looked at.
  for (std::size_t i = 0; i + 1 < places.size(); ++i) {
    if (anything_at(places[i])) return places[i];
  }
  return places.back();
}

}  // namespace velkaro::app
