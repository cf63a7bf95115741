// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's round trip: the dictionary written as a workbook, an edited table built as a new
// edition beside the user's dictionary, its problems and changes, and the edition taken or
// dropped.
#include "editions/editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "texttable/workbook_writer.h"
#include "tests/support/scratch_folder.h"

namespace velkaro::editions {
namespace {

namespace fs = std::filesystem;
using dictionary::Field;
using dictionary::Store;
using jet::Cell;
using Kind = EditionLine::Kind;
using Rows = std::vector<std::vector<Cell>>;

// Cells in the order of kAllFields: 字形, 形音义, 拼音, 例, 相关典籍.
std::vector<Cell> row(std::u16string glyph, std::u16string reading, Cell notes = u"notes",
                      Cell examples = std::nullopt) {
  return {std::move(glyph), std::move(notes), std::move(reading), std::move(examples), u"src"};
}

const Rows kInUse = {row(u"好", u"hou2"), row(u"好", u"hou3"), row(u"中", u"zung1"),
                     row(u"天", u"tin1")};

// A workbook of `rows` as an editor's spreadsheet saves it: a header, then text cells (\N for
// Null).
void write_table(const fs::path& file, texttable::WorkbookFormat format, const Rows& rows) {
  std::vector<std::u16string> names;
  for (const Field field : dictionary::kAllFields) names.emplace_back(dictionary::field_name(field));
  texttable::WorkbookWriter writer(format, u"表1", names);
  for (const std::vector<Cell>& cells : rows) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      ASSERT_TRUE(writer.cell(c, cells[c] ? *cells[c] : u"\\N"));
    }
    writer.end_row();
  }
  ASSERT_TRUE(writer.write(file));
}

class EditingTest : public ::testing::Test {
 protected:
  EditingTest()
      : in_use_file_(scratch_.dictionary("in_use.mdb", kInUse, u"pw")),
        own_(scratch_.folder() / "user" / "velkaro" / "字库.mdb") {}

  Store in_use() const {
    Result<Store> store = Store::open_file(in_use_file_, u"pw");
    EXPECT_TRUE(store) << (store ? "" : store.error().message);
    return std::move(*store);
  }

  Result<NewEdition> build(const Rows& rows) {
    const fs::path table = scratch_.folder() / "edited.xlsx";
    write_table(table, texttable::WorkbookFormat::Xlsx, rows);
    return NewEdition::build(table, in_use(), u"pw", own_);
  }

  tools::ScratchFolder scratch_;
  std::string in_use_file_;
  fs::path own_;
};

TEST_F(EditingTest, TheDictionaryWrittenForEditingBuildsBackUnchanged) {
  for (const auto format : {texttable::WorkbookFormat::Xlsx, texttable::WorkbookFormat::Ods}) {
    const Rows rows = {row(u"好", u"hou2"), row(u"中", u" zung1", u"=A1", u""),
                       row(u"天", u"001", u"a\nb", u"1e5")};
    const std::string file = scratch_.dictionary("round.mdb", rows, u"pw");
    Result<Store> store = Store::open_file(file, u"pw");
    ASSERT_TRUE(store);
    const fs::path workbook = scratch_.folder() / "for-editing";
    ASSERT_TRUE(write_editing_workbook(*store, format, workbook));

    Result<NewEdition> edition = NewEdition::build(workbook, *store, u"pw", own_);
    ASSERT_TRUE(edition) << edition.error().message;
    EXPECT_EQ(edition->row_count(), rows.size());
    EXPECT_EQ(edition->count(Kind::Changed) + edition->count(Kind::Added) +
                  edition->count(Kind::Removed) + edition->count(Kind::Moved),
              0u);
    // The blank at the start of " zung1" is a problem of the edition, by its row and column.
    ASSERT_EQ(edition->count(Kind::Problem), 1u);
    EXPECT_EQ(edition->lines().front().new_row, 3u);
    EXPECT_EQ(edition->lines().front().field, Field::Reading);
  }
}

TEST_F(EditingTest, EachChangeIsALineWithItsRowAndColumn) {
  struct Case {
    const char* name;
    Rows edited;
    EditionLine expected;
  };
  const Case cases[] = {
      {"a reading corrected",
       {kInUse[0], row(u"好", u"hou4"), kInUse[2], kInUse[3]},
       {Kind::Changed, 3, 3, Field::Reading, "\"hou3\" → \"hou4\""}},
      {"a no-break space put in, named",
       {kInUse[0], kInUse[1], row(u"中", u"zung1", u"no\u00A0tes"), kInUse[3]},
       {Kind::Changed, 4, 4, Field::Notes,
        "\"notes\" → \"no\u00A0tes\" at character 3 [OLD nothing; NEW U+00A0 no-break space]"}},
      {"a row added",
       {kInUse[0], kInUse[1], kInUse[2], kInUse[3], row(u"地", u"dei6")},
       {Kind::Added, 6, std::nullopt, std::nullopt, "字形 \"地\", 拼音 \"dei6\""}},
      {"a row removed",
       {kInUse[0], kInUse[1], kInUse[3]},
       {Kind::Removed, std::nullopt, 4, std::nullopt, "字形 \"中\", 拼音 \"zung1\""}},
      {"a row moved",
       {kInUse[1], kInUse[2], kInUse[3], kInUse[0]},
       {Kind::Moved, 5, 2, std::nullopt, "字形 \"好\", 拼音 \"hou2\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<NewEdition> edition = build(c.edited);
    ASSERT_TRUE(edition) << edition.error().message;
    ASSERT_EQ(edition->lines().size(), 1u);
    const EditionLine& line = edition->lines().front();
    EXPECT_EQ(line.kind, c.expected.kind);
    EXPECT_EQ(line.new_row, c.expected.new_row);
    EXPECT_EQ(line.old_row, c.expected.old_row);
    EXPECT_EQ(line.field, c.expected.field);
    EXPECT_EQ(line.text, c.expected.text);
  }
  EXPECT_EQ(column_letter(Field::Glyph), "A");
  EXPECT_EQ(column_letter(Field::Reading), "C");
  EXPECT_EQ(column_letter(Field::Sources), "E");
}

TEST_F(EditingTest, ADroppedEditionLeavesNothingAndAFailedBuildWritesNothing) {
  {
    Result<NewEdition> edition = build({kInUse[0], row(u"好", u"hou4")});
    ASSERT_TRUE(edition);
    EXPECT_EQ(edition->file().parent_path(), own_.parent_path());
    EXPECT_TRUE(fs::is_regular_file(edition->file()));
  }
  EXPECT_EQ(tools::names_in(own_.parent_path()), std::vector<fs::path>{});

  const std::string bad = scratch_.file("edited.csv", "字形,形音义,拼音,例\n好,n,hou2,e\n");
  Result<NewEdition> failed = NewEdition::build(bad, in_use(), u"pw", own_);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("edited.csv"), std::string::npos) << failed.error().message;
  EXPECT_EQ(tools::names_in(own_.parent_path()), std::vector<fs::path>{});
}

TEST_F(EditingTest, ATakenEditionIsTheUsersDictionaryAndThePreviousOneIsKeptDated) {
  // 2027-01-04 12:00:00 UTC, in the local time of the test's zone.
  const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1799064000));
  Result<NewEdition> first = build({kInUse[0], row(u"好", u"hou4")});
  ASSERT_TRUE(first);
  Result<std::optional<fs::path>> no_backup = first->take(noon);
  ASSERT_TRUE(no_backup) << no_backup.error().message;
  EXPECT_FALSE(*no_backup);  // the user had no dictionary of their own
  EXPECT_EQ(tools::names_in(own_.parent_path()), std::vector<fs::path>{"字库.mdb"});

  for (const std::string expected_backup : {"字库-20270104-120000.mdb", "字库-20270104-120000-2.mdb"}) {
    Result<NewEdition> next = build({row(u"天", u"tin2")});
    ASSERT_TRUE(next);
    Result<std::optional<fs::path>> backup = next->take(noon);
    ASSERT_TRUE(backup) << backup.error().message;
    ASSERT_TRUE(*backup);
    EXPECT_EQ((*backup)->filename(), fs::path(expected_backup));
    Result<Store> kept = Store::open_file(**backup, u"pw");
    ASSERT_TRUE(kept);
    EXPECT_GE(kept->row_count(), 1u);
  }
  Result<Store> own = Store::open_file(own_, u"pw");
  ASSERT_TRUE(own);
  ASSERT_EQ(own->row_count(), 1u);
  EXPECT_EQ(own->column(Field::Reading).at(0).to_u16string(), u"tin2");
  Result<Store> first_backup = Store::open_file(own_.parent_path() / "字库-20270104-120000.mdb", u"pw");
  ASSERT_TRUE(first_backup);
  EXPECT_EQ(first_backup->column(Field::Reading).at(1).to_u16string(), u"hou4");
  EXPECT_EQ(tools::names_in(own_.parent_path()).size(), 3u);
}

}  // namespace
}  // namespace velkaro::editions
