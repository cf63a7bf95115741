// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks written by our writer read back text for text, in both formats; workbooks as
// spreadsheets save them (numbers, dates, formulas, repeated rows and cells, comments), made
// with libxlsxwriter and libzip, read with each cell's kind and name.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "texttable/workbook.h"
#include "texttable/workbook_reader.h"
#include "texttable/workbook_writer.h"

namespace velkaro::texttable {
namespace {

class Scratch {
 public:
  Scratch() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("velkaro-" + std::string(test->test_suite_name()) + "-" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~Scratch() { std::filesystem::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path folder_;
};

// Texts whose characters a workbook's XML or a spreadsheet's white-space rules could change.
const std::vector<std::u16string> kAwkwardTexts = {
    u"一",
    u"  two blanks before, two after  ",
    u" ",
    u"a  b   c",
    u"line 1\nline 2\n\nline 4\n",
    u"\n",
    u"tab\there\t",
    u"CR LF\r\nand CR\ralone\r",
    u"<&>\"'",
    u"_x0041_ and _X00e9_ stay as they are",
    u"😀 \U0010FFFF 𠀀",
    u"=1+1",
    u"0123",
    u"\\N",
    u"\u00A0nbsp\u3000ideographic\uFEFFmark",
    std::u16string(32767, u'長'),
};

std::vector<std::u16string> texts_of(const Worksheet& sheet, std::size_t row_number) {
  for (const WorkbookRow& row : sheet.rows) {
    if (row.number != row_number) continue;
    std::vector<std::u16string> texts;
    for (const WorkbookCell& cell : row.cells) {
      EXPECT_EQ(cell.kind, CellKind::Text) << cell_name(cell.column, row.number);
      texts.resize(cell.column + 1);
      texts[cell.column] = cell.text;
    }
    return texts;
  }
  return {};
}

TEST(WorkbookTest, EveryTextReadsBackAsWrittenInBothFormats) {
  Scratch scratch;
  for (const WorkbookFormat format : {WorkbookFormat::Ods, WorkbookFormat::Xlsx}) {
    SCOPED_TRACE(std::string(workbook_format_name(format)));
    WorkbookWriter writer(format, u"表1", {u"字形", u"拼音"});
    for (const std::u16string& text : kAwkwardTexts) {
      ASSERT_TRUE(writer.cell(0, u"x"));
      ASSERT_TRUE(writer.cell(1, text));
      writer.end_row();
    }
    writer.end_row();  // a row of empty cells, then one whose first cell is empty
    ASSERT_TRUE(writer.cell(1, u"after"));
    writer.end_row();
    const std::string file = scratch.path("t." + std::string(workbook_format_name(format)));
    ASSERT_TRUE(writer.write(file));

    Result<Worksheet> sheet = read_first_worksheet(Scratch::read(file));
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(sheet->format, format);
    EXPECT_EQ(sheet->name, u"表1");
    EXPECT_EQ(texts_of(*sheet, 1), (std::vector<std::u16string>{u"字形", u"拼音"}));
    for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
      SCOPED_TRACE(to_utf8(kAwkwardTexts[i].substr(0, 40)));
      EXPECT_EQ(texts_of(*sheet, i + 2), (std::vector<std::u16string>{u"x", kAwkwardTexts[i]}));
    }
    EXPECT_EQ(texts_of(*sheet, kAwkwardTexts.size() + 2), std::vector<std::u16string>{});
    EXPECT_EQ(texts_of(*sheet, kAwkwardTexts.size() + 3),
              (std::vector<std::u16string>{u"", u"after"}));
  }
}

TEST(WorkbookTest, AnXlsxWithoutAFolderForItsScratchFileIsAnErrorNamingTheTarget) {
  Scratch scratch;
  const std::string not_a_folder = scratch.path("file");
  std::ofstream(not_a_folder) << "x";
  const char* before = std::getenv("TMPDIR");
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("TMPDIR", not_a_folder.c_str(), 1);
  WorkbookWriter writer(WorkbookFormat::Xlsx, u"表1", {u"字形"});
  ASSERT_TRUE(writer.cell(0, u"x"));
  writer.end_row();
  const std::string target = scratch.path("t.xlsx");
  const Status written = writer.write(target);
  if (kept) {
    ::setenv("TMPDIR", kept->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().message.starts_with(target)) << written.error().message;
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(WorkbookTest, TextsAWorkbookCannotHoldAreRefused) {
  struct Case {
    const char* name;
    WorkbookFormat format;
    std::u16string text;
    const char* error;  // empty: written
  };
  const Case cases[] = {
      {"ods holds a long text", WorkbookFormat::Ods, std::u16string(100000, u'a'), ""},
      {"xlsx holds 32,767 units", WorkbookFormat::Xlsx, std::u16string(32767, u'a'), ""},
      {"xlsx cuts past 32,767", WorkbookFormat::Xlsx, std::u16string(32768, u'a'),
       "32768 UTF-16 code units, more than the 32767 an xlsx cell holds (a spreadsheet would cut "
       "the rest): export as ods, whose cells hold the whole text"},
      {"a control character", WorkbookFormat::Ods, u"a\u0007b",
       "U+0007 at character 2, which a workbook (XML) cannot carry"},
      {"U+FFFF", WorkbookFormat::Xlsx, u"\uFFFF",
       "U+FFFF at character 1, which a workbook (XML) cannot carry"},
      {"a lone surrogate", WorkbookFormat::Ods, std::u16string(1, char16_t(0xD800)),
       "holds a lone surrogate U+D800, which a workbook cannot carry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status checked = check_workbook_text(c.format, c.text);
    if (*c.error == '\0') {
      EXPECT_TRUE(checked);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message, c.error);
    }
  }
}

TEST(WorkbookTest, CellsAreNamedAsSpreadsheetsNameThem) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
      {16383, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(column_letters(column), letters);
  EXPECT_EQ(cell_name(1, 14), "B14");
}

struct SeenCell {
  std::string name;
  CellKind kind;
  std::u16string text;
  bool operator==(const SeenCell&) const = default;
};

std::vector<SeenCell> seen(const Worksheet& sheet) {
  std::vector<SeenCell> cells;
  for (const WorkbookRow& row : sheet.rows) {
    for (const WorkbookCell& cell : row.cells) {
      cells.push_back({cell_name(cell.column, row.number), cell.kind, cell.text});
    }
  }
  return cells;
}

void PrintTo(const SeenCell& cell, std::ostream* out) {
  *out << cell.name << " " << static_cast<int>(cell.kind) << " " << to_utf8(cell.text);
}

TEST(WorkbookTest, AnXlsxSavedByASpreadsheetGivesEachCellsKind) {
  Scratch scratch;
  const std::string file = scratch.path("made.xlsx");
  lxw_workbook* workbook = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet");
  lxw_format* date = workbook_add_format(workbook);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format* percent = workbook_add_format(workbook);
  format_set_num_format(percent, "0%");
  worksheet_write_string(sheet, 0, 0, "字形", nullptr);
  worksheet_write_number(sheet, 1, 1, 100000, nullptr);
  worksheet_write_number(sheet, 2, 0, 45000, date);
  worksheet_write_formula(sheet, 3, 2, "=A1", nullptr);
  worksheet_write_boolean(sheet, 4, 3, 1, nullptr);
  worksheet_write_number(sheet, 5, 27, 0.5, percent);
  worksheet_write_string(sheet, 6, 0, "a_x000D_b", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  Result<Worksheet> read = read_first_worksheet(Scratch::read(file));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->name, u"Sheet");
  EXPECT_EQ(seen(*read), (std::vector<SeenCell>{{"A1", CellKind::Text, u"字形"},
                                                {"B2", CellKind::Number, u"100000"},
                                                {"A3", CellKind::Date, u"45000"},
                                                {"C4", CellKind::Formula, u"=A1"},
                                                {"D5", CellKind::Boolean, u"1"},
                                                {"AB6", CellKind::Number, u"0.5"},
                                                {"A7", CellKind::Text, u"a\rb"}}));
}

// An ods of `content` (the body of its content.xml's first table), zipped as a spreadsheet does.
std::string ods_with(const std::string& rows) {
  const std::string content =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet><table:table table:name="S">)" +
      rows + "</table:table><table:table table:name=\"second\"><table:table-row><table:table-cell "
             "office:value-type=\"string\"><text:p>not read</text:p></table:table-cell>"
             "</table:table-row></table:table></office:spreadsheet></office:body>"
             "</office:document-content>";
  const std::string type = "application/vnd.oasis.opendocument.spreadsheet";
  zip_error_t error;
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  zip_source_keep(memory);
  zip_file_add(archive, "mimetype", zip_source_buffer(archive, type.data(), type.size(), 0), 0);
  zip_file_add(archive, "content.xml",
               zip_source_buffer(archive, content.data(), content.size(), 0), 0);
  zip_close(archive);
  zip_stat_t stat;
  zip_source_open(memory);
  zip_source_stat(memory, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_read(memory, bytes.data(), bytes.size());
  zip_source_close(memory);
  zip_source_free(memory);
  return bytes;
}

TEST(WorkbookTest, AnOdsSavedByASpreadsheetGivesEachCellsKind) {
  const std::string rows =
      R"(<table:table-row><table:table-cell office:value-type="string"><text:p>  a<text:s text:c="2"/>b<text:tab/>c</text:p><text:p>second <text:span>line</text:span><text:line-break/>third</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="100000"><text:p>100000</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1000"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:formula="of:=[.A1]" office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell office:value-type="date" office:date-value="2025-01-05"><text:p>01/05/25</text:p></table:table-cell></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
      R"(<table:table-row><table:table-cell table:number-columns-repeated="2" office:value-type="percentage"><text:p>50%</text:p></table:table-cell><table:table-cell office:value-type="string"><office:annotation><text:p>a comment</text:p></office:annotation><text:p>kept</text:p></table:table-cell></table:table-row>)";
  Result<Worksheet> read = read_first_worksheet(ods_with(rows));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->name, u"S");
  EXPECT_EQ(seen(*read), (std::vector<SeenCell>{
                             {"A1", CellKind::Text, u"  a  b\tc\nsecond line\nthird"},
                             {"B1", CellKind::Number, u"100000"},
                             {"A2", CellKind::Formula, u"=[.A1]"},
                             {"B2", CellKind::Date, u"01/05/25"},
                             {"A3", CellKind::Formula, u"=[.A1]"},
                             {"B3", CellKind::Date, u"01/05/25"},
                             {"A1048574", CellKind::Percentage, u"50%"},
                             {"B1048574", CellKind::Percentage, u"50%"},
                             {"C1048574", CellKind::Text, u"kept"}}));
}

TEST(WorkbookTest, RepeatsPastAnyDictionaryAreRefusedNotSpreadOut) {
  const std::string rows =
      R"(<table:table-row table:number-rows-repeated="1000000"><table:table-cell table:number-columns-repeated="1000" office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>)";
  Result<Worksheet> read = read_first_worksheet(ods_with(rows));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message,
            "the worksheet holds more than 33554432 cells with something in them, more than any "
            "dictionary: it is not read");
}

TEST(WorkbookTest, WhatIsNoWorkbookIsRefusedSayingWhat) {
  const std::pair<std::string, const char*> cases[] = {
      {"字形,拼音\n", "not a workbook (.ods or .xlsx are zip archives)"},
      {std::string("PK\x03\x04", 4) + "cut short", "not a readable zip archive ("},
  };
  for (const auto& [bytes, error] : cases) {
    Result<Worksheet> read = read_first_worksheet(bytes);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().message.starts_with(error)) << read.error().message;
  }
}

}  // namespace
}  // namespace velkaro::texttable
