// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program looks for the files a user may give it, the user's own folders first:
//
//   the dictionary   $XDG_DATA_HOME/velkaro/字库.mdb, then program folder/data/字库.mdb
//   the recordings   $XDG_DATA_HOME/velkaro/sound/, then program folder/sound/ (each recording)
//   the settings     $XDG_CONFIG_HOME/velkaro/velkaro.ini, then program folder/velkaro.ini
//
// $XDG_DATA_HOME is ~/.local/share and $XDG_CONFIG_HOME ~/.config when unset, empty or not an
// absolute path (the XDG base directory rules); without HOME either, only the program folder
// counts.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkaro::app {

// The value of an environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> process_environment(const char* name);

class Places {
 public:
  Places(std::filesystem::path program_folder, const Environment& environment);

  // The places of each file, in the order they are looked at: the user's own first.
  std::vector<std::filesystem::path> dictionary_files() const;
  std::vector<std::filesystem::path> settings_files() const;
  std::vector<std::filesystem::path> sound_folders() const;
  const std::filesystem::path& program_folder() const noexcept { return program_folder_; }
  // The user's own data folder ($XDG_DATA_HOME/velkaro), where what the program keeps for the
  // user goes; none without a home.
  const std::optional<std::filesystem::path>& own_data_folder() const noexcept { return data_; }

  // Where the user puts their own dictionary and settings: the first place of each.
  std::filesystem::path own_dictionary_file() const { return dictionary_files().front(); }
  std::filesystem::path own_settings_file() const { return settings_files().front(); }

 private:
  std::filesystem::path program_folder_;
  std::optional<std::filesystem::path> data_;    // $XDG_DATA_HOME/velkaro
  std::optional<std::filesystem::path> config_;  // $XDG_CONFIG_HOME/velkaro
};

// program_folder/velkaro.ini
std::filesystem::path settings_path(const std::filesystem::path& program_folder);

// Whether anything stands at `path`: a file, a folder, a link (even one that leads nowhere).
bool anything_at(const std::filesystem::path& path);

// The first of `places` where anything stands: a file, a folder, a link (even one that leads
// nowhere), so that a user's file that cannot be used is reported, never passed over. The last
// place when nothing stands at any.
std::filesystem::path first_present(const std::vector<std::filesystem::path>& places);

}  // namespace velkaro::app
