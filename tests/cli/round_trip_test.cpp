// SPDX-License-Identifier: GPL-3.0-or-later
// The round trip through the text tables and the workbooks: `export --format F`, then `build`,
// then `export` gives the same rows, over writer-made dictionaries; every table of the real Access files in the
// corpus reads back from its TSV and CSV export as it is stored; `build` picks the format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "jet/database.h"
#include "dictionary/store.h"
#include "tests/support/scratch_folder.h"
#include "tests/texttable/tables_read_whole.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

using jet::Cell;
using Rows = std::vector<std::vector<Cell>>;

// The five fields of every row of a dictionary, in the order of kAllFields, as the store reads
// them.
Rows dictionary_rows(const std::string& file, std::u16string_view password) {
  Result<dictionary::Store> store = dictionary::Store::open_file(file, password);
  EXPECT_TRUE(store) << (store ? "" : store.error().message);
  Rows rows;
  for (std::size_t row = 0; store && row < store->row_count(); ++row) {
    std::vector<Cell>& cells = rows.emplace_back();
    for (const dictionary::Field field : dictionary::kAllFields) {
      const dictionary::FieldValue value = store->column(field).at(row);
      cells.push_back(value.is_null() ? Cell() : Cell(value.to_u16string()));
    }
  }
  return rows;
}

// Texts that a text table could lose or change: Null and "", backslashes, quotation marks,
// separators and line breaks, blanks at the ends, characters outside the BMP.
const Rows kAwkwardRows = {
    {u"一", u"部首：一#总笔画：1", u"jat1", std::nullopt, u""},
    {std::nullopt, u"", std::nullopt, u"\\N", u"\\\\N"},
    {u"", u"\\\\\\N", u"N", u"\\", u"\\n is not a line feed"},
    {u"\"", u"\"quoted\", comma", u"say \"one\"", u"a,b;c\td", u"\"\""},
    {u"𠀀", u"line 1\nline 2\r\nline 3\rend", u"\n", u"\r", u"\t"},
    {u" 好", u"  blanks at both ends  ", u"hou2 ", u"\u3000ideographic\u3000", u"\u2028\u2029"},
    {u"=1+1", u"0123", u"1/2", u"😀 \U0010FFFF", u"a\uFEFFb"},
    {u"del", u"a\u007Fb\u0085c", u"x", std::u16string(5000, u'長'), u"#"},
};

TEST(RoundTripTest, ExportBuildExportGivesTheSameRowsInEachFormat) {
  ScratchFolder folder;
  // The five fields out of their usual order, with another column between them; build writes
  // them in the usual order.
  const jet::TableLayout shuffled = {u"表1",
                                   {{u"相关典籍", jet::ColumnType::Memo},
                                    {u"拼音", jet::ColumnType::Text},
                                    {u"编号", jet::ColumnType::Text},
                                    {u"字形", jet::ColumnType::Text},
                                    {u"例", jet::ColumnType::Memo},
                                    {u"形音义", jet::ColumnType::Memo}}};
  Rows shuffled_rows;
  for (const std::vector<Cell>& row : kAwkwardRows) {
    shuffled_rows.push_back({row[4], row[2], u"extra", row[0], row[3], row[1]});
  }
  struct Source {
    const char* name;
    std::string file;
    bool usual_layout;  // so that the second export is the first one to the byte
  };
  const Source sources[] = {
      {"awkward rows", folder.dictionary("awkward.mdb", kAwkwardRows, u"fendaqor"), true},
      {"fields out of order", folder.database("shuffled.mdb", shuffled, shuffled_rows, u"fendaqor"),
       false},
      {"no rows", folder.dictionary("empty.mdb", {}, u"fendaqor"), true},
  };
  for (const Source& source : sources) {
    for (const std::string format : {"tsv", "csv", "ods", "xlsx"}) {
      SCOPED_TRACE(std::string(source.name) + ", " + format);
      const std::vector<std::string> password = {"--password", "fendaqor"};
      const bool workbook = format == "ods" || format == "xlsx";
      std::string text = folder.path("table." + format);
      std::vector<std::string> arguments = {"export", source.file, "--format", format,
                                            password[0], password[1]};
      if (workbook) arguments.insert(arguments.end(), {"--output", text});
      testing::CommandResult first = run_velkaro_dict(arguments);
      ASSERT_EQ(first.exit_status, 0) << first.errors;
      if (!workbook) text = folder.file("table." + format, first.output);
      const std::string rebuilt = folder.path("rebuilt.mdb");
      const testing::CommandResult built =
          run_velkaro_dict({"build", text, rebuilt, password[0], password[1], "--allow-empty"});
      ASSERT_EQ(built.exit_status, 0) << built.errors;

      EXPECT_EQ(dictionary_rows(rebuilt, u"fendaqor"), dictionary_rows(source.file, u"fendaqor"));
      if (workbook) continue;  // a workbook holds the time it was made
      const testing::CommandResult second =
          run_velkaro_dict({"export", rebuilt, "--format", format, password[0], password[1]});
      ASSERT_EQ(second.exit_status, 0) << second.errors;
      if (source.usual_layout) {
        EXPECT_EQ(second.output, first.output);
      }
    }
  }
}

// export names on standard error, by cell, each value a spreadsheet would change on the route
// its format takes, over the awkward rows and, for the text tables, a note too long for a cell
// and a control character; the output stays exact and the exit status 0, unless --strict.
TEST(RoundTripTest, ExportNamesWhatASpreadsheetWouldChange) {
  ScratchFolder folder;
  Rows rows = kAwkwardRows;
  const std::string awkward = folder.dictionary("awkward.mdb", rows);
  rows.push_back({u"长", std::u16string(35000, u'a'), u"coeng4", std::nullopt, u""});
  rows.push_back({u"控", u"", u"x", u"a\u0001", u""});
  const std::string file = folder.dictionary("d.mdb", rows);
  const auto warning = [](const std::string& of, const std::string& cell_and_message) {
    return "velkaro-dict: " + of + ": " + cell_and_message + "\n";
  };
  const auto breaks = [&](const std::string& of) {
    return warning(of, "D5 (row 5, 例): a tab at character 6: a spreadsheet drops it from a cell") +
           warning(of, "B6 (row 6, 形音义): a carriage return at character 14: a spreadsheet "
                       "turns CR and CR LF into a line feed") +
           warning(of, "D6 (row 6, 例): a carriage return at character 1: a spreadsheet turns CR "
                       "and CR LF into a line feed") +
           warning(of, "E6 (row 6, 相关典籍): a tab at character 1: a spreadsheet drops it from a "
                       "cell");
  };
  const std::string converted =
      warning(file, "A8 (row 8, 字形): \"=1+1\": a spreadsheet's default import reads it as a "
                    "formula") +
      warning(file, "B8 (row 8, 形音义): \"0123\": a spreadsheet's default import reads it as a "
                    "number") +
      warning(file, "C8 (row 8, 拼音): \"1/2\": a spreadsheet's default import reads it as a date");
  const std::string gnumeric =
      warning(awkward, "B9 (row 9, 形音义): U+007F at character 2: gnumeric drops it from a "
                       "workbook");
  const std::string last =
      warning(file, "B10 (row 10, 形音义): 35000 UTF-16 code units: a spreadsheet cell holds at "
                    "most 32767 (xlsx; 65535 in ods) and cuts the rest") +
      warning(file, "D11 (row 11, 例): U+0001 at character 2: a spreadsheet drops it");
  const std::string advice =
      "; to keep them, import with every column's type Text (LibreOffice Calc: select all "
      "columns in the import dialog and choose Column type Text, or tick \"Format quoted field as "
      "text\" for the CSV; gnumeric and Excel: column data format Text), or export --format ods "
      "or xlsx, whose cells stay texts";
  struct Case {
    const char* format;
    const std::string& file;
    std::string warnings;
    std::size_t count;
    std::string advice;
  };
  // TSV writes carriage returns and tabs as escapes, which a spreadsheet leaves alone; the
  // workbooks' cells are texts, which no spreadsheet converts.
  const Case cases[] = {{"csv", file, breaks(file) + converted + last, 9, advice},
                        {"tsv", file, converted + last, 5, advice},
                        {"ods", awkward, breaks(awkward) + gnumeric, 5, ""},
                        {"xlsx", awkward, breaks(awkward) + gnumeric, 5, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string summary = "velkaro-dict: " + c.file + ": " + std::to_string(c.count) +
                                " values that a spreadsheet would change (named above); the "
                                "export itself keeps them" + c.advice;
    std::vector<std::string> arguments = {"export", c.file, "--format", c.format};
    if (c.advice.empty()) arguments.insert(arguments.end(), {"--output", folder.path("w")});
    const testing::CommandResult result = run_velkaro_dict(arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.errors, c.warnings + summary + "\n");
    arguments.push_back("--strict");
    const testing::CommandResult strict = run_velkaro_dict(arguments);
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_EQ(strict.errors, c.warnings + summary + " (--strict)\n");
    EXPECT_EQ(strict.output, result.output);
  }
  const testing::CommandResult jsonl = run_velkaro_dict({"export", file, "--strict"});
  EXPECT_EQ(jsonl.exit_status, 0);
  EXPECT_EQ(jsonl.errors, "");
}

// A workbook refuses, by cell, each text it cannot hold, and then writes nothing.
TEST(RoundTripTest, WorkbooksRefuseWhatTheirCellsCannotHold) {
  ScratchFolder folder;
  const std::string file = folder.dictionary(
      "d.mdb", {{u"长", std::u16string(32768, u'a'), u"coeng4", std::nullopt, u""},
                {u"控", u"", u"x", u"a\u0001", u""}});
  const std::string output = folder.file("kept.xlsx", "as it was");
  const testing::CommandResult xlsx =
      run_velkaro_dict({"export", file, "--format", "xlsx", "--output", output});
  EXPECT_EQ(xlsx.exit_status, 1);
  EXPECT_EQ(xlsx.errors,
            "velkaro-dict: " + file + ": B2 (row 2, 形音义): 32768 UTF-16 code units, more than "
            "the 32767 an xlsx cell holds (a spreadsheet would cut the rest): export as ods, "
            "whose cells hold the whole text\n"
            "velkaro-dict: " + file + ": D3 (row 3, 例): U+0001 at character 2, which a workbook "
            "(XML) cannot carry\n"
            "velkaro-dict: " + file + ": 2 texts that an xlsx workbook cannot hold (named "
            "above); nothing was written\n");
  EXPECT_EQ(ScratchFolder::read(output), "as it was");
  const testing::CommandResult ods =
      run_velkaro_dict({"export", file, "--format", "ods", "--output", output});
  EXPECT_EQ(ods.exit_status, 1);
  EXPECT_NE(ods.errors.find("1 text that an ods workbook cannot hold"), std::string::npos)
      << ods.errors;
  EXPECT_EQ(run_velkaro_dict({"export", file, "--format", "ods"}).errors,
            "velkaro-dict: --format ods writes a workbook: name it with --output FILE\n");
}

TEST(RoundTripTest, TextFormatsRefuseWhatUtf8CannotCarry) {
  ScratchFolder folder;
  const std::string file = folder.dictionary(
      "lone.mdb",
      {{u"a", u"", u"", u"", u""}, {u"b", u"", u"", std::u16string(u"lone \xD800"), u""}});
  for (const std::string format : {"tsv", "csv"}) {
    SCOPED_TRACE(format);
    const testing::CommandResult result = run_velkaro_dict({"export", file, "--format", format});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, "velkaro-dict: " + file +
                                 ": row 3, 例: the text holds a lone surrogate (U+D800), which "
                                 "UTF-8 cannot carry; export the table with --format jsonl to "
                                 "keep it\n");
  }
  EXPECT_EQ(run_velkaro_dict({"export", file}).exit_status, 0);
}

TEST(RoundTripTest, ExportWritesTheTextTablesBuildReads) {
  ScratchFolder folder;
  const std::string file = folder.dictionary(
      "d.mdb", {{u"一", u"a\tb", std::nullopt, u"\\N", u"\"x\""}, {u"丁", u"", u"y", u"\"", u"z"}});
  struct Case {
    const char* format;
    std::string output;
  };
  const Case cases[] = {
      {"tsv",
       "\"字形\"\t\"形音义\"\t\"拼音\"\t\"例\"\t\"相关典籍\"\n"
       "一\ta\\tb\t\\N\t\\\\N\t\"\"\"x\"\"\"\n"
       "丁\t\ty\t\"\"\"\"\tz\n"},
      {"csv",
       "\xEF\xBB\xBF\"字形\",\"形音义\",\"拼音\",\"例\",\"相关典籍\"\r\n"
       "\"一\",\"a\tb\",\\N,\"\\\\N\",\"\"\"x\"\"\"\r\n"
       "\"丁\",\"\",\"y\",\"\"\"\",\"z\"\r\n"},
  };
  for (const Case& c : cases) {
    const testing::CommandResult result = run_velkaro_dict({"export", file, "--format", c.format});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, c.output);
  }
  // A one-column table whose text is empty: its row is no blank line.
  const std::string one =
      folder.database("one.mdb", {u"T", {{u"a", jet::ColumnType::Text}}}, {{u""}, {u"x"}, {u""}});
  EXPECT_EQ(run_velkaro_dict({"export", one, "--table", "T", "--format", "tsv"}).output,
            "\"a\"\n\"\"\nx\n\"\"\n");
}

TEST(RoundTripTest, BuildTakesTheFormatFromItsOptionElseTheExtension) {
  ScratchFolder folder;
  const std::string csv = "字形,形音义,拼音,例,相关典籍\n\"a,b\",,,,\n";
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    int status;
    std::string glyph_or_error;
  };
  const Case cases[] = {
      {"by the extension .csv", folder.file("in.csv", csv), {}, 0, "a,b"},
      {"by the extension .CSV", folder.file("in.CSV", csv), {}, 0, "a,b"},
      {"any other extension is TSV", folder.file("in.txt", csv), {}, 1, "unknown column"},
      {"--format over the extension", folder.file("in.tsv", csv), {"--format", "csv"}, 0, "a,b"},
      {"--format=tsv", folder.file("x.csv", csv), {"--format=tsv"}, 1, "unknown column"},
      {"unknown format", folder.file("y.csv", csv), {"--format", "xls"}, 2, "--format"},
      {"unknown encoding",
       folder.file("z.csv", csv),
       {"--encoding", "KLINGON"},
       2,
       "unknown encoding KLINGON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"build", c.source, folder.path("out.mdb")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const testing::CommandResult result = run_velkaro_dict(arguments);
    EXPECT_EQ(result.exit_status, c.status) << result.errors;
    if (c.status == 0) {
      EXPECT_EQ(dictionary_rows(folder.path("out.mdb"), u"").at(0).at(0),
                Cell(from_utf8(c.glyph_or_error).value()));
    } else {
      EXPECT_NE(result.errors.find(c.glyph_or_error), std::string::npos) << result.errors;
    }
  }
}

// Every TEXT and MEMO column of a table, row by row, in column order, as our reader gives them.
struct TextColumns {
  std::vector<std::u16string> names;
  Rows rows;
};
TextColumns text_columns(const jet::Table& table) {
  TextColumns result;
  std::vector<const jet::ColumnDefinition*> columns;
  for (const jet::ColumnDefinition& column : table.columns()) {
    if (!column.is_text()) continue;
    columns.push_back(&column);
    result.names.push_back(column.name);
  }
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    std::vector<Cell>& cells = result.rows.emplace_back();
    for (const jet::ColumnDefinition* column : columns) {
      Result<std::optional<std::u16string>> value = table.text(row, *column);
      EXPECT_TRUE(value) << (value ? "" : value.error().message);
      cells.push_back(value ? *value : Cell());
    }
  }
  return result;
}

// Build writes only the dictionary's table; a corpus table, whatever its columns, must come
// back from its TSV and CSV export value for value, Null and "" apart.
TEST(RoundTripTest, CorpusTablesReadBackFromTheirTextExports) {
  const std::filesystem::path corpus = VELKARO_JET_CORPUS;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus folder " << corpus;
  std::size_t tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".mdb") continue;
    // The corpus's files have no password or the password "password" (its README).
    std::string password;
    Result<jet::Database> database = jet::Database::open(entry.path(), u"");
    if (!database && database.error().code == ErrorCode::WrongPassword) {
      password = "password";
      database = jet::Database::open(entry.path(), u"password");
    }
    if (!database) continue;  // a file the program refuses; the corpus check covers those
    for (const std::u16string& name : database->table_names()) {
      Result<jet::Table> table = database->table(name);
      ASSERT_TRUE(table) << table.error().message;
      const TextColumns expected = text_columns(*table);
      if (expected.names.empty()) continue;  // nothing to write as text
      for (const TextFormat format : {TextFormat::Tsv, TextFormat::Csv}) {
        const std::string format_name = format == TextFormat::Tsv ? "tsv" : "csv";
        SCOPED_TRACE(entry.path().filename().string() + " " + to_utf8(name) + " " +
                     format_name);
        const testing::CommandResult exported =
            run_velkaro_dict({"export", entry.path().string(), "--table", to_utf8(name),
                              "--format", format_name, "--password", password});
        ASSERT_EQ(exported.exit_status, 0) << exported.errors;
        Result<std::u16string> text = from_utf8(exported.output);
        ASSERT_TRUE(text) << text.error().message;
        Result<TextTable> parsed = parse_text_table(*text, format, "export");
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(parsed->columns, expected.names);
        EXPECT_EQ(parsed->rows, expected.rows);
        ++tables;
      }
    }
  }
  EXPECT_GT(tables, 0u);
}

}  // namespace
}  // namespace velkaro::tools
