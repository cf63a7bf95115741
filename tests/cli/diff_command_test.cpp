// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict diff on pairs of writer-made dictionaries with known changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "tests/support/scratch_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

using jet::Cell;
using Rows = std::vector<std::vector<Cell>>;

std::vector<Cell> row(std::u16string glyph, std::u16string reading, Cell notes = u"n",
                      Cell examples = std::nullopt) {
  return {std::move(glyph), std::move(notes), std::move(reading), std::move(examples), u"s"};
}

TEST(DiffCommandTest, ShowsEachChangeAndASummary) {
  const Rows base = {row(u"好", u"hou2"), row(u"好", u"hou3"), row(u"中", u"zung1"),
                     row(u"天", u"tin1")};
  struct Case {
    const char* name;
    Rows old_rows;
    Rows new_rows;
    std::string output;
  };
  const Case cases[] = {
      {"the same", base, base,
       "summary: 0 added, 0 removed, 0 changed, 0 moved (OLD 4 rows, NEW 4 rows)\n"},
      {"a note changed, Null to empty",
       base,
       {base[0], row(u"好", u"hou3", u"n", u""), base[2], base[3]},
       "changed OLD row 3, NEW row 3 (字形 \"好\", 拼音 \"hou3\")\n"
       "  例: Null → \"\"\n"
       "summary: 0 added, 0 removed, 1 changed, 0 moved (OLD 4 rows, NEW 4 rows)\n"},
      {"a row removed and one added in its place",
       base,
       {base[0], base[1], row(u"中", u"zung3", u"mid\nline"), base[3]},
       "removed OLD row 4 (字形 \"中\", 拼音 \"zung1\")\n"
       "  形音义: \"n\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "added NEW row 4 (字形 \"中\", 拼音 \"zung3\")\n"
       "  形音义: \"mid\\nline\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 1 added, 1 removed, 0 changed, 0 moved (OLD 4 rows, NEW 4 rows)\n"},
      {"a row moved to the end",
       base,
       {base[1], base[2], base[3], base[0]},
       "moved OLD row 2, NEW row 5 (字形 \"好\", 拼音 \"hou2\")\n"
       "summary: 0 added, 0 removed, 0 changed, 1 moved (OLD 4 rows, NEW 4 rows)\n"},
      {"the n-th of a pair matches the n-th",
       {row(u"好", u"hou2", u"1"), row(u"好", u"hou2", u"2")},
       {row(u"好", u"hou2", u"1"), row(u"好", u"hou2", u"2"), row(u"好", u"hou2", u"3")},
       "added NEW row 4 (字形 \"好\", 拼音 \"hou2\")\n"
       "  形音义: \"3\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 1 added, 0 removed, 0 changed, 0 moved (OLD 2 rows, NEW 3 rows)\n"},
      {"a Null reading is not the empty reading",
       {{u"好", u"n", std::nullopt, std::nullopt, u"s"}},
       {row(u"好", u"")},
       "changed OLD row 2, NEW row 2 (字形 \"好\", 拼音 \"\")\n"
       "  拼音: Null → \"\"\n"
       "summary: 0 added, 0 removed, 1 changed, 0 moved (OLD 1 rows, NEW 1 rows)\n"},
      {"a corrected reading is a change of the reading",
       {row(u"好", u"hou2", u"long notes"), row(u"中", u"zung1")},
       {row(u"好", u"hou3", u"long notes"), row(u"中", u"zung1")},
       "changed OLD row 2, NEW row 2 (字形 \"好\", 拼音 \"hou3\")\n"
       "  拼音: \"hou2\" → \"hou3\"\n"
       "summary: 0 added, 0 removed, 1 changed, 0 moved (OLD 2 rows, NEW 2 rows)\n"},
      {"a corrected glyph is a change of the glyph",
       {row(u"好", u"hou2", u"long notes"), row(u"中", u"zung1")},
       {row(u"中", u"zung1"), row(u"妤", u"hou2", u"long notes")},
       "moved OLD row 3, NEW row 2 (字形 \"中\", 拼音 \"zung1\")\n"
       "changed OLD row 2, NEW row 3 (字形 \"妤\", 拼音 \"hou2\")\n"
       "  字形: \"好\" → \"妤\"\n"
       "summary: 0 added, 0 removed, 1 changed, 1 moved (OLD 2 rows, NEW 2 rows)\n"},
      {"two adjacent rows swapped: one of them moved",
       {row(u"一", u"1"), row(u"二", u"2"), row(u"三", u"3")},
       {row(u"二", u"2"), row(u"一", u"1"), row(u"三", u"3")},
       "moved OLD row 3, NEW row 2 (字形 \"二\", 拼音 \"2\")\n"
       "summary: 0 added, 0 removed, 0 changed, 1 moved (OLD 3 rows, NEW 3 rows)\n"},
      {"three rows reversed: two moved",
       {row(u"一", u"1"), row(u"二", u"2"), row(u"三", u"3")},
       {row(u"三", u"3"), row(u"二", u"2"), row(u"一", u"1")},
       "moved OLD row 4, NEW row 2 (字形 \"三\", 拼音 \"3\")\n"
       "moved OLD row 3, NEW row 3 (字形 \"二\", 拼音 \"2\")\n"
       "summary: 0 added, 0 removed, 0 changed, 2 moved (OLD 3 rows, NEW 3 rows)\n"},
      {"a copy above its original: one row added",
       {row(u"一", u"1"), row(u"二", u"2")},
       {row(u"二", u"2"), row(u"一", u"1"), row(u"二", u"2")},
       "added NEW row 2 (字形 \"二\", 拼音 \"2\")\n"
       "  形音义: \"n\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 1 added, 0 removed, 0 changed, 0 moved (OLD 2 rows, NEW 3 rows)\n"},
      {"changed and moved",
       base,
       {row(u"好", u"hou3", u"new"), base[0], base[2], base[3]},
       "changed and moved OLD row 3, NEW row 2 (字形 \"好\", 拼音 \"hou3\")\n"
       "  形音义: \"n\" → \"new\"\n"
       "summary: 0 added, 0 removed, 1 changed, 1 moved (OLD 4 rows, NEW 4 rows)\n"},
      {"everything removed",
       base,
       {},
       "removed OLD row 2 (字形 \"好\", 拼音 \"hou2\")\n  形音义: \"n\"\n  例: Null\n  相关典籍: "
       "\"s\"\n"
       "removed OLD row 3 (字形 \"好\", 拼音 \"hou3\")\n  形音义: \"n\"\n  例: Null\n  相关典籍: "
       "\"s\"\n"
       "removed OLD row 4 (字形 \"中\", 拼音 \"zung1\")\n  形音义: \"n\"\n  例: Null\n  相关典籍: "
       "\"s\"\n"
       "removed OLD row 5 (字形 \"天\", 拼音 \"tin1\")\n  形音义: \"n\"\n  例: Null\n  相关典籍: "
       "\"s\"\n"
       "summary: 0 added, 4 removed, 0 changed, 0 moved (OLD 4 rows, NEW 0 rows)\n"},
      {"the first of two rows of one key deleted",
       {row(u"行", u"hang4", u"行走"), row(u"行", u"hang4", u"银行")},
       {row(u"行", u"hang4", u"银行")},
       "removed OLD row 2 (字形 \"行\", 拼音 \"hang4\")\n"
       "  形音义: \"行走\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 0 added, 1 removed, 0 changed, 0 moved (OLD 2 rows, NEW 1 rows)\n"},
      {"a row inserted before its twin",
       {row(u"行", u"hang4", u"a"), row(u"天", u"tin1"), row(u"行", u"hang4", u"b")},
       {row(u"行", u"hang4", u"a"), row(u"天", u"tin1"), row(u"行", u"hang4", u"new"),
        row(u"行", u"hang4", u"b")},
       "added NEW row 4 (字形 \"行\", 拼音 \"hang4\")\n"
       "  形音义: \"new\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 1 added, 0 removed, 0 changed, 0 moved (OLD 3 rows, NEW 4 rows)\n"},
      {"one of two rows of a key changed, the other kept",
       {row(u"行", u"hang4", u"a"), row(u"行", u"hang4", u"b"), row(u"行", u"hang4", u"c")},
       {row(u"行", u"hang4", u"a"), row(u"行", u"hang4", u"B"), row(u"行", u"hang4", u"c")},
       "changed OLD row 3, NEW row 3 (字形 \"行\", 拼音 \"hang4\")\n"
       "  形音义: \"b\" → \"B\"\n"
       "summary: 0 added, 0 removed, 1 changed, 0 moved (OLD 3 rows, NEW 3 rows)\n"},
      {"a duplicate row added",
       {row(u"好", u"hou2"), row(u"中", u"zung1")},
       {row(u"好", u"hou2"), row(u"好", u"hou2"), row(u"中", u"zung1")},
       "added NEW row 3 (字形 \"好\", 拼音 \"hou2\")\n"
       "  形音义: \"n\"\n"
       "  例: Null\n"
       "  相关典籍: \"s\"\n"
       "summary: 1 added, 0 removed, 0 changed, 0 moved (OLD 2 rows, NEW 3 rows)\n"},
      {"two rows of one key swapped",
       {row(u"行", u"hang4", u"a"), row(u"天", u"tin1"), row(u"行", u"hang4", u"b")},
       {row(u"行", u"hang4", u"b"), row(u"天", u"tin1"), row(u"行", u"hang4", u"a")},
       "moved OLD row 4, NEW row 2 (字形 \"行\", 拼音 \"hang4\")\n"
       "moved OLD row 3, NEW row 3 (字形 \"天\", 拼音 \"tin1\")\n"
       "summary: 0 added, 0 removed, 0 changed, 2 moved (OLD 3 rows, NEW 3 rows)\n"},
      {"two blocks swapped: the row between them, out of order with one of them, moved too",
       {row(u"一", u"1"), row(u"二", u"2"), row(u"三", u"3"), row(u"中", u"0"), row(u"五", u"5"),
        row(u"六", u"6"), row(u"七", u"7")},
       {row(u"五", u"5"), row(u"六", u"6"), row(u"七", u"7"), row(u"中", u"0"), row(u"一", u"1"),
        row(u"二", u"2"), row(u"三", u"3")},
       "moved OLD row 6, NEW row 2 (字形 \"五\", 拼音 \"5\")\n"
       "moved OLD row 7, NEW row 3 (字形 \"六\", 拼音 \"6\")\n"
       "moved OLD row 8, NEW row 4 (字形 \"七\", 拼音 \"7\")\n"
       "moved OLD row 5, NEW row 5 (字形 \"中\", 拼音 \"0\")\n"
       "summary: 0 added, 0 removed, 0 changed, 4 moved (OLD 7 rows, NEW 7 rows)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string old_file = folder.dictionary("old.mdb", c.old_rows, u"alt");
    const std::string new_file = folder.dictionary("new.mdb", c.new_rows, u"neu");
    const testing::CommandResult result = run_velkaro_dict(
        {"diff", old_file, new_file, "--password", "alt", "--new-password", "neu"});
    EXPECT_EQ(result.exit_status, c.old_rows == c.new_rows ? 0 : 1) << result.errors;
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, "");
  }
}

// A long note that changed shows each changed span, 20 characters of context each side, and its
// position; a character outside the BMP is never cut in two; a long span cut out is shown cut,
// with its length. What the eye cannot tell apart is named.
TEST(DiffCommandTest, ALongNoteShowsEachChangedSpanAndWhereItIsAndNamesWhatIsUnseen) {
  const std::u16string a20(20, u'a');
  const std::u16string x(300, u'x');
  const std::u16string y(300, u'y');
  const std::u16string long_a(35000, u'a');
  const std::u16string pairs = u"𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷";  // 25
  struct Case {
    const char* name;
    std::u16string old_note;
    std::u16string new_note;
    std::string shown;
  };
  const Case cases[] = {
      {"one character in the middle of 35,000",
       long_a.substr(0, 17500) + u"X" + long_a.substr(17501),
       long_a.substr(0, 17500) + u"Y" + long_a.substr(17501),
       "at character 17501: …\"" + to_utf8(a20) + "X" + to_utf8(a20) + "\"… → …\"" + to_utf8(a20) +
           "Y" + to_utf8(a20) + "\"…"},
      {"text added at the start", long_a, u"new " + long_a,
       "at character 1: \"" + to_utf8(a20) + "\"… → \"new " + to_utf8(a20) + "\"…"},
      {"characters outside the BMP: counted once, their halves kept together",
       pairs + u"𠮷" + long_a, pairs + u"𠮸" + long_a,
       "at character 26: …\"" + to_utf8(pairs.substr(30)) + "𠮷" + to_utf8(a20) + "\"… → …\"" +
           to_utf8(pairs.substr(30)) + "𠮸" + to_utf8(a20) + "\"…"},
      {"a no-break space for a space", u"a b", u"a\u00A0b",
       "\"a b\" → \"a\u00A0b\" at character 2 [OLD U+0020 space; NEW U+00A0 no-break space]"},
      {"decomposed against composed", u"cafe\u0301", u"caf\u00E9",
       "\"cafe\u0301\" → \"caf\u00E9\" at character 4 [OLD U+0065, U+0301 combining mark; NEW "
       "U+00E9: the same letter may be composed on one side (NFC) and decomposed on the other "
       "(NFD); at the end]"},
      {"a byte-order mark inside", u"ab", u"a\uFEFFb",
       "\"ab\" → \"a\uFEFFb\" at character 2 [OLD nothing; NEW U+FEFF zero-width no-break space "
       "(a byte-order mark)]"},
      {"trailing spaces", u"end", u"end  ",
       "\"end\" → \"end  \" at character 4 [OLD nothing; NEW U+0020 space, U+0020 space; at the "
       "end]"},
      {"a visible change is not explained", u"a b", u"a c", "\"a b\" → \"a c\""},
      {"two changes far apart", x + u"A" + y + u"B" + x, x + u"C" + y + u"D" + x,
       "2 differences:\n    at character 301: …\"" + to_utf8(x.substr(0, 20)) + "A" +
           to_utf8(y.substr(0, 20)) + "\"… → …\"" + to_utf8(x.substr(0, 20)) + "C" +
           to_utf8(y.substr(0, 20)) + "\"…\n    at character 602: …\"" + to_utf8(y.substr(0, 20)) +
           "B" + to_utf8(x.substr(0, 20)) + "\"… → …\"" + to_utf8(y.substr(0, 20)) + "D" +
           to_utf8(x.substr(0, 20)) + "\"…"},
      {"a long span cut out", x + std::u16string(16600, u'乙') + y, x + y,
       "at character 301: …\"" + to_utf8(x.substr(0, 20)) + to_utf8(std::u16string(30, u'乙')) +
           "\"[… 16540 characters …]\"" + to_utf8(std::u16string(30, u'乙')) +
           to_utf8(y.substr(0, 20)) + "\"… → …\"" + to_utf8(x.substr(0, 20)) +
           to_utf8(y.substr(0, 20)) + "\"…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string old_file = folder.dictionary("old.mdb", {row(u"好", u"hou2", c.old_note)});
    const std::string new_file = folder.dictionary("new.mdb", {row(u"好", u"hou2", c.new_note)});
    const testing::CommandResult result = run_velkaro_dict({"diff", old_file, new_file});
    EXPECT_EQ(result.exit_status, 1) << result.errors;
    EXPECT_EQ(result.output, "changed OLD row 2, NEW row 2 (字形 \"好\", 拼音 \"hou2\")\n  形音义: " +
                                 c.shown +
                                 "\nsummary: 0 added, 0 removed, 1 changed, 0 moved (OLD 1 rows, "
                                 "NEW 1 rows)\n");
  }
}

TEST(DiffCommandTest, NewIsOpenedWithOldsPasswordUnlessToldOtherwise) {
  ScratchFolder folder;
  const std::string old_file = folder.dictionary("old.mdb", {row(u"好", u"hou2")}, u"pw");
  const std::string same_password = folder.dictionary("same.mdb", {row(u"好", u"hou2")}, u"pw");
  const std::string other_password = folder.dictionary("other.mdb", {row(u"好", u"hou2")}, u"pw2");
  EXPECT_EQ(run_velkaro_dict({"diff", old_file, same_password, "--password", "pw"}).exit_status, 0);
  const testing::CommandResult wrong =
      run_velkaro_dict({"diff", old_file, other_password, "--password", "pw"});
  EXPECT_EQ(wrong.exit_status, 2);
  EXPECT_EQ(wrong.errors, "velkaro-dict: " + other_password + ": wrong database password\n");
  EXPECT_EQ(wrong.output, "");
  EXPECT_EQ(run_velkaro_dict(
                {"diff", old_file, other_password, "--password", "pw", "--new-password", "pw2"})
                .exit_status,
            0);
  const testing::CommandResult missing =
      run_velkaro_dict({"diff", old_file, folder.path("no.mdb")});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(run_velkaro_dict({"diff", old_file}).exit_status, 2);
}

}  // namespace
}  // namespace velkaro::tools
