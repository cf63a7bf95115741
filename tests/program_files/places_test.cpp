// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program looks for each file: the user's own folders first, by the XDG rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_files/places.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;

Environment environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(PlacesTest, TheUsersOwnFoldersComeFirstByTheXdgRules) {
  const fs::path program = "/opt/velkaro";
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<fs::path> data;    // the user's own data folder, none without one
    std::optional<fs::path> config;  // the user's own settings folder
  } cases[] = {
      {"nothing set", {}, std::nullopt, std::nullopt},
      {"HOME only", {{"HOME", "/home/ann"}}, "/home/ann/.local/share/velkaro",
       "/home/ann/.config/velkaro"},
      {"XDG folders set", {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
       "/d/velkaro", "/c/velkaro"},
      {"XDG folders without HOME", {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d/velkaro",
       "/c/velkaro"},
      {"relative and empty XDG folders count as unset",
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative"}, {"XDG_CONFIG_HOME", ""}},
       "/home/ann/.local/share/velkaro", "/home/ann/.config/velkaro"},
      {"a relative HOME counts as none", {{"HOME", "home/ann"}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Places places(program, environment_of(c.environment));
    std::vector<fs::path> dictionaries, settings, sounds;
    if (c.data) dictionaries.push_back(*c.data / u8"字库.mdb");
    dictionaries.push_back(program / "data" / u8"字库.mdb");
    if (c.config) settings.push_back(*c.config / "velkaro.ini");
    settings.push_back(program / "velkaro.ini");
    if (c.data) sounds.push_back(*c.data / "sound");
    sounds.push_back(program / "sound");
    EXPECT_EQ(places.dictionary_files(), dictionaries);
    EXPECT_EQ(places.settings_files(), settings);
    EXPECT_EQ(places.sound_folders(), sounds);
    EXPECT_EQ(places.own_data_folder(), c.data);
    EXPECT_EQ(places.own_dictionary_file(), dictionaries.front());
  }
}

TEST(PlacesTest, TheFirstPlaceWhereAnythingStandsIsTakenEvenALinkThatLeadsNowhere) {
  const testing::TemporaryFolder directory("first-present");
  const fs::path& root = directory.path();
  const std::vector<fs::path> places{root / "own.ini", root / "beside.ini"};
  EXPECT_EQ(first_present(places), root / "beside.ini") << "nothing anywhere: the last place";
  fs::create_symlink("gone.ini", root / "own.ini");
  EXPECT_TRUE(anything_at(root / "own.ini"));
  EXPECT_EQ(first_present(places), root / "own.ini");
  fs::remove(root / "own.ini");
  fs::create_directory(root / "own.ini");
  EXPECT_EQ(first_present(places), root / "own.ini") << "a folder is reported, not passed over";
  EXPECT_FALSE(anything_at(root / "missing.ini"));
}

}  // namespace
}  // namespace velkaro::app
