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


namespace velkaro::audio {
namespace {

namespace fs = std::filesystem;

// Keeps each path in order of arrival and plays nothing, so a second call for the same reading
// would show as a second entry.
class RecordingPlayer : public Player {
 public:
  void play(const fs::path& file) override { played.push_back(file); }
  std::vector<fs::path> played;
};

struct PlaybackCase {
  // Also the suffix of the generated test's name, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  // Paths under the program folder, in the native (UTF-8) spelling; a trailing '/' makes a folder.
  std::vector<std::string> entries;
  std::u16string reading;
  const char* played;  // under the program folder; nullptr: nothing is played
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const PlaybackCase& c, std::ostream* out) { *out << c.name; }

// A reading whose native spelling, cut at its NUL, would name an existing file.
const std::u16string kWithNul(u"hao3.wav\0x", 10);
// Stands for the program folder in a reading.
constexpr std::u16string_view kFolderMark = u"<program folder>";

// Many cases with nullptr do create a file that a careless lookup would reach: for the reading "."
// the file "..wav" exists and is still not played. Where several names differ only in case, byte
// order decides: HAO3 comes before Hao3 and hAO3, because 'A' (0x41) sorts below 'a' (0x61) and
// 'H' below 'h'.
const PlaybackCase kCases[] = {
    {"ExactName", {"sound/hao3.wav"}, u"hao3", "sound/hao3.wav"},
    {"ExactNameOutsideAscii", {"sound/ngò5.wav"}, u"ngò5", "sound/ngò5.wav"},
    {"OtherCase", {"sound/HAO3.wav"}, u"hao3", "sound/HAO3.wav"},
    {"OtherCaseOfExtension", {"sound/Hao3.WAV"}, u"hao3", "sound/Hao3.WAV"},
    {"OtherCaseOutsideAscii", {"sound/NGÒ5.wav"}, u"ngò5", "sound/NGÒ5.wav"},
    {"ExactNameBeforeOtherCase", {"sound/HAO3.wav", "sound/hao3.wav"}, u"hao3", "sound/hao3.wav"},
    {"OfSeveralInOtherCaseTheFirstByteByByte", {"sound/hAO3.wav", "sound/Hao3.wav", "sound/HAO3.wav"}, u"hao3", "sound/HAO3.wav"},
    {"OtherCaseBesideANameThatIsNotText", {"sound/\xff.wav", "sound/HAO3.wav"}, u"hao3", "sound/HAO3.wav"},
    {"MissingFile", {"sound/hao2.wav", "sound/HAO33.wav", "sound/hao3.wav.bak"}, u"hao3", nullptr},
    {"MissingSoundFolder", {"hao3.wav"}, u"hao3", nullptr},
    {"SoundIsAFile", {"sound"}, u"hao3", nullptr},
    {"FolderNamedLikeTheFile", {"sound/hao3.wav/"}, u"hao3", nullptr},
    {"FolderNamedLikeTheFileInOtherCase", {"sound/HAO3.wav/"}, u"hao3", nullptr},
    {"ParentFolder", {"hao3.wav", "sound/"}, u"../hao3", nullptr},
    {"SubFolder", {"sound/sub/hao3.wav"}, u"sub/hao3", nullptr},
    {"Backslash", {"sound/sub\\hao3.wav"}, u"sub\\hao3", nullptr},
    {"AbsolutePath", {"sound/", "elsewhere.wav"}, u"<program folder>/elsewhere", nullptr},
    {"Dot", {"sound/..wav"}, u".", nullptr},
    {"DotDot", {"sound/...wav"}, u"..", nullptr},
    {"Nul", {"sound/hao3.wav"}, kWithNul, nullptr},
    {"UnpairedSurrogate", {"sound/hao3.wav"}, u"hao3\xD800", nullptr},
    {"OwnBeforeTheProgramFolders", {"own/hao3.wav", "sound/hao3.wav"}, u"hao3", "own/hao3.wav"},
    {"OwnInOtherCaseBeforeTheProgramFolders", {"own/HAO3.wav", "sound/hao3.wav"}, u"hao3",
     "own/HAO3.wav"},
    {"TheProgramFoldersWhereOwnHasNone", {"own/hao2.wav", "sound/hao3.wav"}, u"hao3",
     "sound/hao3.wav"},
    {"TheProgramFoldersBesideAFolderNamedLikeTheFile", {"own/hao3.wav/", "sound/hao3.wav"}, u"hao3",
     "sound/hao3.wav"},
    {"NeitherFolder", {"own/hao2.wav", "sound/hao2.wav"}, u"hao3", nullptr},
};

// Gives each case a fresh folder on disk, since what is tested depends on real directory entries
// and their exact spelling.
class PlayReading : public testing::TestWithParam<PlaybackCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velkaro-playback-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs a writable string, and the
    // path is taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    program_folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(program_folder_); }

  // "own/hao3.wav/" makes a folder of that name, "own/hao3.wav" a file along with its parent
  // folder.
  void make(const std::string& entry) {
    if (entry.ends_with('/')) {
      fs::create_directories(program_folder_ / entry);
      return;
    }
    const fs::path file = program_folder_ / entry;
    // An ofstream does not create missing folders; without this the file would silently not exist.
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup. Its content is no playable recording, which is enough because RecordingPlayer only
    // stores the path.
    std::ofstream(file) << "RIFF";
  }

  fs::path program_folder_;
};

TEST_P(PlayReading, HandsTheRecordingToThePlayerOrNothing) {
  const PlaybackCase& c = GetParam();
  for (const std::string& entry : c.entries) make(entry);
  std::u16string reading = c.reading;
  // The folder's name is known only at run time, so the case holds a mark that is swapped here for
  // the real path. That makes the reading an absolute path to elsewhere.wav without its extension.
  if (reading.starts_with(kFolderMark)) {
    reading.replace(0, kFolderMark.size(), program_folder_.u16string());
  }
  RecordingPlayer player;

  // The user's own folder ("own/"), then the program folder's.
  const fs::path sound_folders[] = {program_folder_ / "own", program_folder_ / "sound"};
  play_reading(sound_folders, reading, player);

  if (c.played == nullptr) {
    // The message is evaluated only when the expectation fails, and then the vector has a first
    // element.
    EXPECT_TRUE(player.played.empty()) << player.played.front();
  } else {
    // Compares the whole vector: exactly one call, with the file's spelling on disk and not that
    // of the reading.
    EXPECT_EQ(player.played, std::vector<fs::path>{program_folder_ / c.played});
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, PlayReading, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlaybackCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velkaro::audio
