// SPDX-License-Identifier: GPL-3.0-or-later
// A dictionary table given as a workbook: its texts read as CSV's cells, what a spreadsheet made
// of a text refused by the cell's name, whatever the name or format the source is given with.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/texttable/tables_read_whole.h"
#include "texttable/workbook_writer.h"
#include "texttable/source_table.h"

namespace velkaro::tools {
namespace {

using jet::Cell;

// An xlsx of the five names in row 1 and of what `fill` writes; its bytes.
std::string xlsx(const ScratchFolder& folder,
                 const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill) {
  const std::string file = folder.path("made.xlsx");
  lxw_workbook* workbook = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  const char* names[] = {"字形", "形音义", "拼音", "例", "相关典籍"};
  for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, names[c], nullptr);
  fill(workbook, sheet);
  EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
  return ScratchFolder::read(file);
}

TEST(SourceWorkbookTest, TextCellsAreReadAsCsvCellsWhateverTheSourceIsCalled) {
  ScratchFolder folder;
  // Our own writer's ods, its columns in another order, a row left empty between two.
  texttable::WorkbookWriter table(texttable::WorkbookFormat::Ods, u"表1",
                                  {u"拼音", u"字形", u"相关典籍", u"例", u"形音义"});
  const std::vector<std::u16string> first = {u"jat1", u"一", u"\\N", u"\\\\N", u""};
  for (std::size_t c = 0; c < first.size(); ++c) ASSERT_TRUE(table.cell(c, first[c]));
  table.end_row();
  table.end_row();
  ASSERT_TRUE(table.cell(1, u"二"));
  table.end_row();
  ASSERT_TRUE(table.write(folder.path("t.ods")));
  const std::string bytes = ScratchFolder::read(folder.path("t.ods"));
  for (const SourceOptions& options : {SourceOptions{}, SourceOptions{TextFormat::Csv, ""}}) {
    Result<std::vector<std::vector<Cell>>> rows = read_source_table(bytes, "t.csv", options);
    ASSERT_TRUE(rows) << rows.error().message;
    EXPECT_EQ(*rows, (std::vector<std::vector<Cell>>{{u"一", u"", u"jat1", u"\\N", std::nullopt},
                                                     {u"", u"", u"", u"", u""},
                                                     {u"二", u"", u"", u"", u""}}));
  }
}

TEST(SourceWorkbookTest, WhatASpreadsheetMadeOfATextIsRefusedByItsCell) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::function<void(lxw_workbook*, lxw_worksheet*)> fill;
    std::string error;
  };
  const std::string number =
      "in.xlsx: B2 (row 2, 形音义): a number (100000), not a text: the spreadsheet turned the "
      "text into a value of its own; format the column as text (Format Cells: Text), type the "
      "text again and save (a text from export's workbook stays a text)";
  const std::vector<Case> cases = {
      {"a number", [](lxw_workbook*, lxw_worksheet* s) { worksheet_write_number(s, 1, 1, 1e5, nullptr); },
       number},
      {"a date",
       [](lxw_workbook* w, lxw_worksheet* s) {
         lxw_format* date = workbook_add_format(w);
         format_set_num_format(date, "d-mmm");
         worksheet_write_string(s, 1, 0, "一", nullptr);
         worksheet_write_number(s, 2, 2, 45662, date);
       },
       "in.xlsx: C3 (row 3, 拼音): a date (45662), not a text: the spreadsheet turned the text "
       "into a value of its own; format the column as text (Format Cells: Text), type the text "
       "again and save (a text from export's workbook stays a text)"},
      {"a formula",
       [](lxw_workbook*, lxw_worksheet* s) { worksheet_write_formula(s, 1, 3, "=A1", nullptr); },
       "in.xlsx: D2 (row 2, 例): a formula (=A1), not a text: the spreadsheet took a text that "
       "begins with = for a formula; format the column as text, type the text again (in Excel "
       "with ' before it) and save"},
      {"a cell right of the columns",
       [](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 1, 5, "x", nullptr); },
       "in.xlsx: F2: a cell right of the named columns (the header names 5); delete it, or the "
       "column, or name the column"},
      {"a name that is a number",
       [](lxw_workbook*, lxw_worksheet* s) { worksheet_write_number(s, 0, 5, 1, nullptr); },
       "in.xlsx: F1: a column name is a number (1), not a text: the spreadsheet turned the text "
       "into a value of its own; format the column as text (Format Cells: Text), type the text "
       "again and save (a text from export's workbook stays a text)"},
      {"a control character",
       [](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 1, 4, "a\x07", nullptr); },
       "in.xlsx: E2 (row 2, 相关典籍): U+0007 at character 2: a control character, which other "
       "programs cut the text at or drop (only tab, line feed and carriage return may stand in a "
       "text)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<std::vector<Cell>>> rows =
        read_source_table(xlsx(folder, c.fill), "in.xlsx", SourceOptions{});
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().message, c.error);
  }
}

TEST(SourceWorkbookTest, AnOldExcelWorkbookIsRefusedWithWhatToSaveInstead) {
  const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and the rest", 21);
  Result<std::vector<std::vector<Cell>>> rows = read_source_table(ole, "in.xls", SourceOptions{});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message,
            "in.xls: an Excel 97-2003 workbook (.xls), which build does not read: save it from "
            "the spreadsheet as .xlsx or .ods (or as CSV in UTF-8)");
}

}  // namespace
}  // namespace velkaro::tools
