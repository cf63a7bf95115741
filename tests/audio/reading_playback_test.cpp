// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/reading_playback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/memory_window.h"

namespace velkaro::audio {
namespace {

namespace fs = std::filesystem;
using lookup::ListBox;

class RecordingPlayer : public Player {
 public:
  void play(const fs::path& file) override { played.push_back(file); }
  std::vector<fs::path> played;
};

struct PlaybackCase {
  const char* name;
  // Paths under the program folder, in the native (UTF-8) spelling; a trailing '/' makes a folder.
  std::vector<std::string> entries;
  std::vector<std::u16string> readings;  // the items of List2
  int selected;
  const char* played;  // under the program folder; nullptr: nothing is played
};

void PrintTo(const PlaybackCase& c, std::ostream* out) { *out << c.name; }

// A reading whose native spelling, cut at its NUL, would name an existing file.
const std::u16string kWithNul(u"hao3.wav\0x", 10);
// Stands for the program folder in a reading.
constexpr std::u16string_view kFolderMark = u"<program folder>";

const PlaybackCase kCases[] = {
    {"ExactName", {"sound/hao3.wav"}, {u"hao3"}, 0, "sound/hao3.wav"},
    {"ExactNameOutsideAscii", {"sound/ngò5.wav"}, {u"ngò5"}, 0, "sound/ngò5.wav"},
    {"SelectedItemOfSeveral", {"sound/hao2.wav", "sound/hao3.wav"}, {u"hao2", u"hao3"}, 1,
     "sound/hao3.wav"},
    {"OtherCase", {"sound/HAO3.wav"}, {u"hao3"}, 0, "sound/HAO3.wav"},
    {"OtherCaseOfExtension", {"sound/Hao3.WAV"}, {u"hao3"}, 0, "sound/Hao3.WAV"},
    {"OtherCaseOutsideAscii", {"sound/NGÒ5.wav"}, {u"ngò5"}, 0, "sound/NGÒ5.wav"},
    {"ExactNameBeforeOtherCase", {"sound/HAO3.wav", "sound/hao3.wav"}, {u"hao3"}, 0,
     "sound/hao3.wav"},
    {"OfSeveralInOtherCaseTheFirstByteByByte",
     {"sound/hAO3.wav", "sound/Hao3.wav", "sound/HAO3.wav"}, {u"hao3"}, 0, "sound/HAO3.wav"},
    {"OtherCaseBesideANameThatIsNotText", {"sound/\xff.wav", "sound/HAO3.wav"}, {u"hao3"}, 0,
     "sound/HAO3.wav"},
    {"MissingFile", {"sound/hao2.wav", "sound/HAO33.wav", "sound/hao3.wav.bak"}, {u"hao3"}, 0,
     nullptr},
    {"MissingSoundFolder", {"hao3.wav"}, {u"hao3"}, 0, nullptr},
    {"SoundIsAFile", {"sound"}, {u"hao3"}, 0, nullptr},
    {"FolderNamedLikeTheFile", {"sound/hao3.wav/"}, {u"hao3"}, 0, nullptr},
    {"FolderNamedLikeTheFileInOtherCase", {"sound/HAO3.wav/"}, {u"hao3"}, 0, nullptr},
    {"ParentFolder", {"hao3.wav", "sound/"}, {u"../hao3"}, 0, nullptr},
    {"SubFolder", {"sound/sub/hao3.wav"}, {u"sub/hao3"}, 0, nullptr},
    {"Backslash", {"sound/sub\\hao3.wav"}, {u"sub\\hao3"}, 0, nullptr},
    {"AbsolutePath", {"sound/", "elsewhere.wav"}, {u"<program folder>/elsewhere"}, 0, nullptr},
    {"Dot", {"sound/..wav"}, {u"."}, 0, nullptr},
    {"DotDot", {"sound/...wav"}, {u".."}, 0, nullptr},
    {"Nul", {"sound/hao3.wav"}, {kWithNul}, 0, nullptr},
    {"UnpairedSurrogate", {"sound/hao3.wav"}, {u"hao3\xD800"}, 0, nullptr},
    {"NoSelection", {"sound/hao3.wav"}, {u"hao3"}, -1, nullptr},
    {"EmptyList", {"sound/hao3.wav"}, {}, -1, nullptr},
    {"OwnBeforeTheProgramFolders", {"own/hao3.wav", "sound/hao3.wav"}, {u"hao3"}, 0,
     "own/hao3.wav"},
    {"OwnInOtherCaseBeforeTheProgramFolders", {"own/HAO3.wav", "sound/hao3.wav"}, {u"hao3"}, 0,
     "own/HAO3.wav"},
    {"TheProgramFoldersWhereOwnHasNone", {"own/hao2.wav", "sound/hao3.wav"}, {u"hao3"}, 0,
     "sound/hao3.wav"},
    {"TheProgramFoldersBesideAFolderNamedLikeTheFile", {"own/hao3.wav/", "sound/hao3.wav"},
     {u"hao3"}, 0, "sound/hao3.wav"},
    {"NeitherFolder", {"own/hao2.wav", "sound/hao2.wav"}, {u"hao3"}, 0, nullptr},
};

class PlaySelectedReading : public testing::TestWithParam<PlaybackCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velkaro-playback-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    program_folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(program_folder_); }

  void make(const std::string& entry) {
    if (entry.ends_with('/')) {
      fs::create_directories(program_folder_ / entry);
      return;
    }
    const fs::path file = program_folder_ / entry;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "RIFF";
  }

  fs::path program_folder_;
};

TEST_P(PlaySelectedReading, HandsTheRecordingToThePlayerOrNothing) {
  const PlaybackCase& c = GetParam();
  for (const std::string& entry : c.entries) make(entry);
  lookup::MemoryWindow window;
  for (std::u16string reading : c.readings) {
    if (reading.starts_with(kFolderMark)) {
      reading.replace(0, kFolderMark.size(), program_folder_.u16string());
    }
    window.append(ListBox::List2, reading);
  }
  ASSERT_TRUE(window.select(ListBox::List2, c.selected));
  RecordingPlayer player;

  // The user's own folder ("own/"), then the program folder's.
  const fs::path sound_folders[] = {program_folder_ / "own", program_folder_ / "sound"};
  play_selected_reading(sound_folders, window, player);

  if (c.played == nullptr) {
    EXPECT_TRUE(player.played.empty()) << player.played.front();
  } else {
    EXPECT_EQ(player.played, std::vector<fs::path>{program_folder_ / c.played});
  }
  EXPECT_TRUE(window.prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(Recordings, PlaySelectedReading, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlaybackCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velkaro::audio
