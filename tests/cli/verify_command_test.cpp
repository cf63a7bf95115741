// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict verify on writer-made dictionaries, each with one kind of problem, on a clean one,
// and against recordings folders made here.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

using jet::Cell;
using Rows = std::vector<std::vector<Cell>>;

// A row without a problem, and the same row with one field replaced.
std::vector<Cell> good_row(std::u16string glyph = u"好", std::u16string reading = u"hou2") {
  return {glyph, u"部首：女#总笔画：6", reading, u"好人", std::nullopt};
}
std::vector<Cell> with(std::size_t field, Cell value) {
  std::vector<Cell> row = good_row();
  row[field] = std::move(value);
  return row;
}
constexpr std::size_t kGlyph = 0, kNotes = 1, kReading = 2;

TEST(VerifyCommandTest, ACleanDictionaryHasNoProblems) {
  ScratchFolder folder;
  const std::string file = folder.dictionary("clean.mdb",
                                             {good_row(),
                                              good_row(u"好", u"hou3"),
                                              good_row(u"𠀀", u"jau1"),
                                              with(3, u""),
                                              {u"中", u"#", u"zung1", std::nullopt, std::nullopt}},
                                             u"fendaqor");
  const testing::CommandResult result =
      run_velkaro_dict({"verify", file, "--password", "fendaqor"});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, file + ": no problems in 5 rows\n");
  EXPECT_EQ(result.errors, "");
}

TEST(VerifyCommandTest, EachKindOfProblemIsOneLineWithItsRow) {
  struct Case {
    const char* name;
    std::vector<Cell> row;  // row 3, after a good row 2 (the header is row 1)
    std::string problems;   // the lines for row 3
  };
  const Case cases[] = {
      {"字形 Null", with(kGlyph, std::nullopt),
       "row 3: 字形 is Null: no lookup finds this row, and the reading lookup lists no candidate "
       "for it\n"},
      {"字形 empty", with(kGlyph, u""),
       "row 3: 字形 is empty: the glyph lookup never finds this row, and the reading lookup lists "
       "an empty candidate for it\n"},
      {"字形 with a blank before", with(kGlyph, u" 好"),
       "row 3: 字形 \" 好\" begins with a blank (U+0020): the glyph lookup finds this row only "
       "when "
       "the blank is typed too\n"},
      {"字形 with an ideographic space after", with(kGlyph, u"好\u3000"),
       "row 3: 字形 \"好\u3000\" ends with a blank (U+3000): the glyph lookup finds this row only "
       "when the blank is typed too\n"},
      {"字形 of two characters", with(kGlyph, u"好人"),
       "row 3: 字形 \"好人\" has 2 characters: the glyph lookup finds this row only when all of "
       "them are typed\n"},
      {"字形 an unpaired surrogate", with(kGlyph, std::u16string(1, u'\xD840')),
       "row 3: 字形 \"\\ud840\" holds an unpaired surrogate (U+D840), which is no character\n"},
      {"形音义 Null", with(kNotes, std::nullopt),
       "row 3: 形音义 is Null: the glyph lookup never shows this row (the candidate selection "
       "still does)\n"},
      {"形音义 empty", with(kNotes, u""),
       "row 3: 形音义 is empty: the glyph lookup never shows this row (the candidate selection "
       "still does)\n"},
      {"拼音 Null", with(kReading, std::nullopt),
       "row 3: 拼音 is Null: the reading lookup never finds this row, and the glyph lookup lists "
       "an empty reading for it\n"},
      {"拼音 empty", with(kReading, u""),
       "row 3: 拼音 is empty: the reading lookup never finds this row\n"},
      {"拼音 with a blank after", with(kReading, u"hou2 "),
       "row 3: 拼音 \"hou2 \" ends with a blank (U+0020): the reading lookup finds this row only "
       "when the blank is typed too\n"},
      {"拼音 with a slash", with(kReading, u"hou/2"),
       "row 3: 拼音 \"hou/2\" cannot name a recording file: it holds \"/\"\n"},
      {"拼音 with a backslash", with(kReading, u"hou\\2"),
       "row 3: 拼音 \"hou\\\\2\" cannot name a recording file: it holds \"\\\"\n"},
      {"拼音 ..", with(kReading, u".."),
       "row 3: 拼音 \"..\" cannot name a recording file: it names a folder (. or ..)\n"},
      {"拼音 with a NUL", with(kReading, std::u16string(u"a\0b", 3)),
       "row 3: 拼音 \"a\\u0000b\" cannot name a recording file: it holds a NUL\n"
       "row 3: 拼音 holds U+0000 at character 2: a control character, which other programs cut "
       "the text at or drop (only tab, line feed and carriage return may stand in a text); build "
       "refuses it\n"},
      {"形音义 with U+0001", with(kNotes, u"a\u0001"),
       "row 3: 形音义 holds U+0001 at character 2: a control character, which other programs cut "
       "the text at or drop (only tab, line feed and carriage return may stand in a text); build "
       "refuses it\n"},
      {"拼音 with an unpaired surrogate", with(kReading, std::u16string(u"a\xDC00")),
       "row 3: 拼音 \"a\\udc00\" cannot name a recording file: it holds an unpaired surrogate, "
       "which no file name can spell\n"},
      {"the same as row 1", good_row(),
       "row 3: the same as row 2 in every field: the lookups list it once more\n"},
      {"several at once",
       {u"", u"", u" x", u"", u""},
       "row 3: 字形 is empty: the glyph lookup never finds this row, and the reading lookup lists "
       "an empty candidate for it\n"
       "row 3: 形音义 is empty: the glyph lookup never shows this row (the candidate selection "
       "still does)\n"
       "row 3: 拼音 \" x\" begins with a blank (U+0020): the reading lookup finds this row only "
       "when the blank is typed too\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string file = folder.dictionary("d.mdb", {good_row(), c.row});
    const testing::CommandResult result = run_velkaro_dict({"verify", file});
    EXPECT_EQ(result.exit_status, 1) << result.errors;
    const std::size_t count =
        static_cast<std::size_t>(std::count(c.problems.begin(), c.problems.end(), '\n'));
    EXPECT_EQ(result.output, c.problems + file + ": " + std::to_string(count) +
                                 (count == 1 ? " problem" : " problems") + " in 2 rows\n");
  }
  // Null and "" differ, so these rows are no duplicates.
  ScratchFolder folder;
  const std::string file =
      folder.dictionary("d.mdb", {with(4, std::nullopt), with(4, u""), with(4, u" ")});
  EXPECT_EQ(run_velkaro_dict({"verify", file}).exit_status, 0);
}

// A sound file written by libsndfile: `frames` frames of silence in `format`.
void write_sound(const std::string& file, int format, sf_count_t frames) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  const std::vector<short> silence(static_cast<std::size_t>(frames), 0);
  EXPECT_EQ(sf_writef_short(sound, silence.data(), frames), frames);
  sf_close(sound);
}

TEST(VerifyCommandTest, RecordingsAreCheckedAsThePlaybackFindsThem) {
  ScratchFolder folder;
  const std::string sound = folder.path("sound");
  std::filesystem::create_directories(sound + "/sub.wav");  // a folder: no recording
  write_sound(sound + "/hou2.wav", SF_FORMAT_WAV, 800);
  write_sound(sound + "/HOU2.WAV", SF_FORMAT_WAV, 800);  // hou2.wav is played instead
  write_sound(sound + "/Jau1.Wav", SF_FORMAT_WAV, 800);  // plays jau1, in another case
  write_sound(sound + "/silent.wav", SF_FORMAT_WAV, 0);
  write_sound(sound + "/aiff.wav", SF_FORMAT_AIFF, 800);
  folder.file("sound/broken.wav", "RIFF....WAVE");
  folder.file("sound/notes.txt", "not a recording");
  const std::string file =
      folder.dictionary("d.mdb", {good_row(), good_row(u"𠀀", u"jau1"), good_row(u"乜", u"mat1"),
                                  good_row(u"物", u"mat1"), good_row(u"甩", u"silent"),
                                  good_row(u"啊", u"sub"), good_row(u"呀", u"aiff")});
  testing::CommandResult result = run_velkaro_dict({"verify", file, "--sound", sound});
  EXPECT_EQ(result.exit_status, 1) << result.errors;
  // libsndfile's own words for why it cannot decode a file.
  const std::string undecodable = "broken.wav: cannot be decoded: ";
  const std::size_t reason = result.output.find(undecodable);
  ASSERT_NE(reason, std::string::npos) << result.output;
  result.output.replace(reason + undecodable.size(),
                        result.output.find('\n', reason) - reason - undecodable.size(), "…");
  EXPECT_EQ(result.output,
            "row 4: 拼音 \"mat1\" has no recording: no " + sound +
                "/mat1.wav in any letter case (said once, at the first row with this reading)\n"
                "row 7: 拼音 \"sub\" has no recording: no " +
                sound +
                "/sub.wav in any letter case (said once, at the first row with this reading)\n" +
                sound + "/HOU2.WAV: no 拼音 plays this recording\n" + sound +
                "/aiff.wav: is not a WAV file but AIFF (Apple/SGI): the program plays it, "
                "other players may not\n" +
                sound + "/broken.wav: no 拼音 plays this recording\n" + sound +
                "/broken.wav: cannot be decoded: …\n" + sound +
                "/silent.wav: holds no sound (no samples)\n" + file +
                ": 7 problems in 7 rows and 6 recordings\n");

  const testing::CommandResult jsonl =
      run_velkaro_dict({"verify", file, "--sound", sound, "--format", "jsonl"});
  EXPECT_EQ(jsonl.exit_status, 1);
  const std::string first_line = jsonl.output.substr(0, jsonl.output.find('\n') + 1);
  EXPECT_EQ(first_line,
            "{\"row\":3,\"sheet_row\":4,\"field\":\"拼音\",\"problem\":\"no-recording\",\"message\":"
            "\"拼音 \\\"mat1\\\" has no recording: no " +
                sound +
                "/mat1.wav in any letter case (said once, at the first row with this "
                "reading)\"}\n");
  EXPECT_NE(jsonl.output.find("{\"file\":\"" + sound +
                              "/HOU2.WAV\",\"problem\":\"unused-recording\",\"message\":\"no 拼音 "
                              "plays this recording\"}\n"),
            std::string::npos);
  EXPECT_EQ(std::count(jsonl.output.begin(), jsonl.output.end(), '\n'), 7);
}

// What a spreadsheet would change is a warning: named, counted in the summary, and an error
// only with --strict.
TEST(VerifyCommandTest, WarnsOfWhatASpreadsheetWouldChange) {
  ScratchFolder folder;
  const std::string file = folder.dictionary(
      "d.mdb", {good_row(), with(kNotes, std::u16string(32768, u'a')), with(kNotes, u"a\r\nb\tc")});
  const std::string lines =
      "row 3: 形音义: a spreadsheet would change it: 32768 UTF-16 code units: a spreadsheet cell "
      "holds at most 32767 (xlsx; 65535 in ods) and cuts the rest\n"
      "row 4: 形音义: a spreadsheet would change it: a carriage return at character 2: a "
      "spreadsheet turns CR and CR LF into a line feed\n"
      "row 4: 形音义: a spreadsheet would change it: a tab at character 5: a spreadsheet drops it "
      "from a cell\n";
  const testing::CommandResult result = run_velkaro_dict({"verify", file});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output,
            lines + file + ": no problems in 3 rows; 3 values that a spreadsheet would change\n");
  EXPECT_EQ(run_velkaro_dict({"verify", file, "--strict"}).exit_status, 1);
  const testing::CommandResult jsonl = run_velkaro_dict({"verify", file, "--format", "jsonl"});
  EXPECT_EQ(jsonl.exit_status, 0);
  EXPECT_EQ(jsonl.output.substr(0, jsonl.output.find('\n')),
            "{\"row\":2,\"sheet_row\":3,\"field\":\"形音义\",\"problem\":\"spreadsheet-too-long\","
            "\"warning\":true,\"message\":\"形音义: a spreadsheet would change it: 32768 UTF-16 "
            "code units: a spreadsheet cell holds at most 32767 (xlsx; 65535 in ods) and cuts the "
            "rest\"}");
}

TEST(VerifyCommandTest, MachinesGetOneJsonObjectAProblem) {
  ScratchFolder folder;
  const std::string file =
      folder.dictionary("d.mdb", {good_row(), good_row(), with(kGlyph, u"a b")});
  const testing::CommandResult result = run_velkaro_dict({"verify", file, "--format", "jsonl"});
  EXPECT_EQ(result.exit_status, 1) << result.errors;
  EXPECT_EQ(result.output,
            "{\"row\":2,\"sheet_row\":3,\"problem\":\"duplicate\",\"same_as\":1,\"message\":"
            "\"the same as row 2 in every field: the lookups list it once more\"}\n"
            "{\"row\":3,\"sheet_row\":4,\"field\":\"字形\",\"problem\":\"not-one-character\","
            "\"message\":\"字形 \\\"a b\\\" has 3 characters: the glyph lookup finds this row only "
            "when all of them are typed\"}\n");
}

TEST(VerifyCommandTest, TroubleIsExitStatusTwo) {
  ScratchFolder folder;
  const std::string file = folder.dictionary("d.mdb", {good_row()}, u"pw");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"verify", folder.path("none.mdb")}, folder.path("none.mdb") + ": no such file"},
      {{"verify", file, "--password", "wrong"}, file + ": wrong database password"},
      {{"verify", file, "--password", "pw", "--sound", folder.path("none")},
       folder.path("none") + ": no such folder"},
      {{"verify", file, "--format", "xml"}, "--format"},
  };
  for (const Case& c : cases) {
    const testing::CommandResult result = run_velkaro_dict(c.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
  }
}

}  // namespace
}  // namespace velkaro::tools
