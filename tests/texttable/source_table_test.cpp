// SPDX-License-Identifier: GPL-3.0-or-later
// The text table that `velkaro-dict build` reads, in TSV and CSV and in each encoding: good
// tables and every kind of bad line, each read whole and in small pieces.
#include "texttable/source_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/texttable/tables_read_whole.h"

namespace velkaro::tools {
namespace {

using jet::Cell;

const std::string kHeader = "字形\t形音义\t拼音\t例\t相关典籍\n";
const std::string kCsvHeader = "字形,形音义,拼音,例,相关典籍\r\n";
// The header as export writes it: its quoted names mark a table read with escapes.
const std::string kExportHeader = "\"字形\"\t\"形音义\"\t\"拼音\"\t\"例\"\t\"相关典籍\"\n";

// The bytes of `text` in UTF-16 with a byte-order mark, little- or big-endian.
std::string utf16(std::u16string_view text, bool little_endian, bool byte_order_mark = true) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  };
  if (byte_order_mark) put(0xFEFF);
  for (const char16_t unit : text) put(unit);
  return bytes;
}

// The header and the row 一 丁 好 𠀀 ... in GB18030 (the same bytes as GBK for the BMP part).
const std::string kGb18030Header =
    "\xD7\xD6\xD0\xCE\t\xD0\xCE\xD2\xF4\xD2\xE5\t\xC6\xB4\xD2\xF4\t\xC0\xFD\t\xCF\xE0\xB9\xD8\xB5"
    "\xE4\xBC\xAE\n";
const std::string kGb18030Row = "\xD2\xBB\t\xB6\xA1\t\xBA\xC3\t\x95\x32\x82\x36\t\n";
// The header with 形音義 and 相關典籍, and the row 一 丁 好, in Big5.
const std::string kBig5Header =
    "\xA6\x72\xA7\xCE\t\xA7\xCE\xAD\xB5\xB8\x71\t\xAB\xF7\xAD\xB5\t\xA8\xD2\t\xAC\xDB\xC3\xF6\xA8"
    "\xE5\xC4\x79\n";
const std::string kBig5Row = "\xA4\x40\t\xA4\x42\t\xA6\x6E\t\t\n";

// Each table is read whole, and from pieces of one and of three bytes, which cut characters of
// UTF-8, UTF-16 and GB18030, records and quoted cells.
constexpr std::size_t kPieceSizes[] = {std::string_view::npos, 1, 3};

struct GoodTable {
  const char* name;
  std::string text;
  SourceOptions options;
  std::vector<std::vector<Cell>> rows;  // in the order 字形, 形音义, 拼音, 例, 相关典籍
};

TEST(SourceTableTest, ReadsGoodTables) {
  const SourceOptions tsv;
  const SourceOptions csv{TextFormat::Csv, ""};
  const std::vector<GoodTable> cases = {
      {"header only", kHeader, tsv, {}},
      {"Null and empty",
       kHeader + "\\N\t\t\\N\t\t\\N\n",
       tsv,
       {{std::nullopt, u"", std::nullopt, u"", std::nullopt}}},
      {"escapes, in a TSV whose quoted names show it is export's",
       kExportHeader + "a\\\\b\ta\\tb\ta\\nb\ta\\rb\t\\\\N\n",
       tsv,
       {{u"a\\b", u"a\tb", u"a\nb", u"a\rb", u"\\N"}}},
      {"escapes, when told",
       kHeader + "a\\tb\t\t\t\t\n",
       {TextFormat::Tsv, "", TsvEscapes::Escaped},
       {{u"a\tb", u"", u"", u"", u""}}},
      {"no escapes, when told",
       kExportHeader + "C:\\new\t\t\t\t\\N\n",
       {TextFormat::Tsv, "", TsvEscapes::Literal},
       {{u"C:\\new", u"", u"", u"", std::nullopt}}},
      {"a spreadsheet's TSV: a backslash that is no escape stands as it is",
       kHeader + "C:\\x\t\\\\N\t\t\t\n",
       tsv,
       {{u"C:\\x", u"\\N", u"", u"", u""}}},
      {"a spreadsheet's TSV in UTF-16: no escapes",
       utf16(u"字形\t形音义\t拼音\t例\t相关典籍\r\n一\tC:\\new\t\t\t\r\n", true),
       {TextFormat::Tsv, "UTF-16"},
       {{u"一", u"C:\\new", u"", u"", u""}}},
      {"columns in another order",
       "拼音\t相关典籍\t字形\t例\t形音义\njat1\ts\t一\te\tn\n",
       tsv,
       {{u"一", u"n", u"jat1", u"e", u"s"}}},
      {"traditional column names",
       "字形\t形音義\t拼音\t例\t相關典籍\n一\tn\tjat1\te\ts\n",
       tsv,
       {{u"一", u"n", u"jat1", u"e", u"s"}}},
      {"CR LF, no final line end, byte-order mark",
       "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) + "\r\n" +
           "一\t#\tjat1\t＃\t𠀀\r\n丁\t\t\t\t",
       tsv,
       {{u"一", u"#", u"jat1", u"＃", u"𠀀"}, {u"丁", u"", u"", u"", u""}}},
      {"blank lines at the end",
       kHeader + "一\t\t\t\t\n\n\r\n\n",
       tsv,
       {{u"一", u"", u"", u"", u""}}},
      {"TSV cells quoted by a spreadsheet",
       kHeader + "\"say \"\"one\"\"\"\t\"tab\there\"\t\"two\nlines\"\t\"\\N\"\t\"\"\r\n",
       tsv,
       {{u"say \"one\"", u"tab\there", u"two\nlines", std::nullopt, u""}}},
      {"a quotation mark inside a TSV cell is text",
       kHeader + "a\"b\t\"\"\"\"\t\t\t\n",
       tsv,
       {{u"a\"b", u"\"", u"", u"", u""}}},
      {"longest TEXT",
       kHeader + std::string(255, 'a') + "\t\t\t\t\n",
       tsv,
       {{std::u16string(255, u'a'), u"", u"", u"", u""}}},
      {"CSV saved by a spreadsheet: byte-order mark, CR LF, quotes, commas, line breaks",
       "\xEF\xBB\xBF" + kCsvHeader +
           "一,\"部首：一#释义：one, a\",jat1,\"say \"\"one\"\"\",\"line 1\r\nline 2\"\r\n"
           "丁,,ding1,\\N,\"\"\r\n",
       csv,
       {{u"一", u"部首：一#释义：one, a", u"jat1", u"say \"one\"", u"line 1\r\nline 2"},
        {u"丁", u"", u"ding1", std::nullopt, u""}}},
      {"CSV backslashes: Null, one fewer before N, nothing else",
       kCsvHeader + "\\N,\\\\N,\\\\\\N,N,\"\\N\"\r\n"
                    "\\,\\n,a\\\\N,\\\\,\\\\Nx\r\n",
       csv,
       {{std::nullopt, u"\\N", u"\\\\N", u"N", std::nullopt},
        {u"\\", u"\\n", u"a\\\\N", u"\\\\", u"\\\\Nx"}}},
      {"CSV blank lines at the end, last record without a line end",
       kCsvHeader + "a,b,c,d,e\r\n\r\n\n",
       csv,
       {{u"a", u"b", u"c", u"d", u"e"}}},
      {"CSV with LF only and a final quoted cell at the end of the file",
       "字形,形音义,拼音,例,相关典籍\n一,,,,\"x\"",
       csv,
       {{u"一", u"", u"", u"", u"x"}}},
      {"GB18030",
       kGb18030Header + kGb18030Row,
       {TextFormat::Tsv, "GB18030"},
       {{u"一", u"丁", u"好", u"𠀀", u""}}},
      {"GBK is read as GB18030", kGb18030Header, {TextFormat::Tsv, "gbk"}, {}},
      // 龵, 龻 and ḿ as LibreOffice writes them (four bytes, and 81 35 F4 37) and as glibc's
      // table has them (two bytes), which glibc reads differently or not at all.
      {"GB18030's characters that LibreOffice and glibc code differently",
       kGb18030Header + "\x82\x35\x90\x38\t\xFE\x61\t\x82\x35\x91\x34\xFE\xA0\t\x81\x35\xF4\x37\t"
                        "\xA8\xBC\x84\x31\x82\x36\n",
       {TextFormat::Tsv, "GB18030"},
       {{u"龵", u"龵", u"龻龻", u"ḿ", u"ḿ\uFE10"}}},
      {"Big5 with the traditional column names",
       kBig5Header + kBig5Row,
       {TextFormat::Tsv, "Big5"},
       {{u"一", u"丁", u"好", u"", u""}}},
      {"UTF-16 little-endian, as a spreadsheet saves Unicode text",
       utf16(u"字形\t形音义\t拼音\t例\t相关典籍\r\n\"a\"\"b\"\t\\N\t𠀀\t\t\r\n", true),
       {TextFormat::Tsv, "UTF-16"},
       {{u"a\"b", std::nullopt, u"𠀀", u"", u""}}},
      {"UTF-16 big-endian",
       utf16(u"字形\t形音义\t拼音\t例\t相关典籍\n一\t\t\t\t\n", false),
       {TextFormat::Tsv, "UTF-16"},
       {{u"一", u"", u"", u"", u""}}},
      {"UTF-16LE named, its byte-order mark skipped",
       utf16(u"字形,形音义,拼音,例,相关典籍\n一,,,,\n", true),
       {TextFormat::Csv, "UTF-16LE"},
       {{u"一", u"", u"", u"", u""}}},
      {"Big5-HKSCS",
       kBig5Header + "\x9D\xEF\t\t\t\t\n",
       {TextFormat::Tsv, "BIG5-HKSCS"},
       {{u"嘅", u"", u"", u"", u""}}},
      {"UTF-8 named",
       kHeader + "一\t\t\t\t\n",
       {TextFormat::Tsv, "utf8"},
       {{u"一", u"", u"", u"", u""}}},
  };
  for (const GoodTable& good : cases) {
    for (const std::size_t piece_size : kPieceSizes) {
      SCOPED_TRACE(std::string(good.name) + ", pieces of " + std::to_string(piece_size));
      auto rows = read_source_table(good.text, "in.tsv", good.options, piece_size);
      ASSERT_TRUE(rows) << rows.error().message;
      EXPECT_EQ(*rows, good.rows);
    }
  }
}

struct BadTable {
  const char* name;
  std::string text;
  SourceOptions options;
  const char* message;
};

TEST(SourceTableTest, BadLinesNameTheLineAndTheReason) {
  const std::string ok = "一\t\tjat1\t\t\n";
  const SourceOptions tsv;
  const SourceOptions csv{TextFormat::Csv, ""};
  const std::vector<BadTable> cases = {
      {"empty file", "", tsv, "in.tsv: row 1: empty file; the first line must name the columns"},
      {"unknown column", "字形\t形音义\t拼音\t例\t出处\n", tsv,
       "in.tsv: row 1: unknown column \"出处\" (column E): the columns are 字形, 形音义 or 形音義, "
       "拼音, 例, 相关典籍 or 相關典籍"},
      {"a byte-order mark in a name", "\xEF\xBB\xBF\xEF\xBB\xBF字形\t形音义\t拼音\t例\t相关典籍\n", tsv,
       "in.tsv: row 1: column A's name \"字形\" begins with an invisible byte-order mark (U+FEFF), "
       "which a spreadsheet or an editor put there: save the table again as UTF-8 CSV, or delete "
       "the name's first character and type the name again"},
      {"a column without a name", "字形,形音义,,拼音,例,相关典籍\n", csv,
       "in.tsv: row 1: column C has no name: the first row must name every column (the columns "
       "are 字形, 形音义 or 形音義, 拼音, 例, 相关典籍 or 相關典籍); delete the column if it holds "
       "nothing, or name it"},
      {"cells separated by ;", "字形;形音义;拼音;例;相关典籍\n", csv,
       "in.tsv: row 1: unknown column \"字形;形音义;拼音;例;相关典籍\" (column A), which holds ;: the "
       "table was saved with ; between its cells; save it again as CSV with the comma as the "
       "field delimiter"},
      {"quoted cells separated by ;", "\"字形\";\"形音义\";\"拼音\";\"例\";\"相关典籍\"\n", csv,
       "in.tsv: row 1: a ; after the closing quotation mark of a quoted cell: the cells seem "
       "separated by ;, not by commas: save the table again as CSV with the comma as the field "
       "delimiter"},
      // Windows-936 and Big5 write ? for each character they lack.
      {"characters replaced by ? in GBK", kGb18030Header + "\xD2\xBB\t?\xBC\xD2\xA3\xBB?\xCC\xE5\xD7\xD6\t\t\t\n",
       {TextFormat::Tsv, "GB18030"},
       "in.tsv: row 2: 形音义: \"?家；?体字\" holds ? where a character seems to have stood (at "
       "character 1): the spreadsheet saved the table in an encoding that lacks characters of it "
       "(as Windows-936 (GBK) and Big5 lack many; GB18030 was named) and wrote ? for each, so "
       "they are lost in this file; save the table again from the spreadsheet as CSV in UTF-8 "
       "(character set Unicode (UTF-8)), or as .ods or .xlsx, and build that"},
      {"a glyph replaced by ? in Big5", kBig5Header + "?\t\t\t\t\n", {TextFormat::Tsv, "Big5"},
       "in.tsv: row 2: 字形: \"?\" holds ? where a character seems to have stood (at character 1): "
       "the spreadsheet saved the table in an encoding that lacks characters of it (as "
       "Windows-936 (GBK) and Big5 lack many; Big5 was named) and wrote ? for each, so they are "
       "lost in this file; save the table again from the spreadsheet as CSV in UTF-8 (character "
       "set Unicode (UTF-8)), or as .ods or .xlsx, and build that"},
      {"no header row", "一\t\tjat1\t\t\n", tsv,
       "in.tsv: row 1: the first row names none of the columns (the columns are 字形, 形音义 or "
       "形音義, 拼音, 例, 相关典籍 or 相關典籍): is the header row missing? Add one above the rows"},
      {"no header row, \\N first", "\\N\t\tjat1\t\t\n", tsv,
       "in.tsv: row 1: the first row names none of the columns (the columns are 字形, 形音义 or "
       "形音義, 拼音, 例, 相关典籍 or 相關典籍): is the header row missing? Add one above the rows"},
      {"missing column", "字形\t形音义\t拼音\t例\n", tsv, "in.tsv: row 1: missing column 相关典籍"},
      {"column twice", "字形\t形音义\t拼音\t例\t相关典籍\t例\n", tsv,
       "in.tsv: row 1: column 例 appears twice (columns D and F)"},
      {"too few cells", kHeader + ok + "一\t\tjat1\n", tsv,
       "in.tsv: row 3: 3 cells; the header names 5 columns"},
      {"too many cells", kHeader + ok + ok.substr(0, ok.size() - 1) + "\tx\n", tsv,
       "in.tsv: row 3: 6 cells; the header names 5 columns"},
      {"blank line between rows", kHeader + ok + "\n\r\n" + ok, tsv,
       "in.tsv: row 3: a blank line between rows (blank lines are skipped only at the end)"},
      {"invalid UTF-8", kHeader + ok + "一\t\xE4\xB8\tjat1\t\t\n", tsv,
       "in.tsv: line 3: invalid UTF-8 at byte 5 of the line: the file is not UTF-8"},
      {"encoded surrogate", kHeader + "\xED\xA0\x80\t\t\t\t\n", tsv,
       "in.tsv: line 2: invalid UTF-8 at byte 1 of the line"},
      {"TEXT over 255", kHeader + "一\t\t" + std::string(256, 'a') + "\t\t\n", tsv,
       "in.tsv: row 2: 拼音: a text of 256 characters; a TEXT field holds at most 255"},
      {"a cell that reads two ways", kHeader + "一\tC:\\new\t\t\t\n", tsv,
       "in.tsv: row 2: 形音义: reads two ways: \\n is a line feed in the TSV that export writes, "
       "but stands as it is in a TSV that a spreadsheet saved; say which this is with --format "
       "tsv-escaped or --format tsv-literal"},
      {"every text quoted, as a spreadsheet may save it",
       kExportHeader + "\"一\"\t\"C:\\new\"\t\t\t\n", tsv,
       "in.tsv: row 2: 形音义: reads two ways: \\n is a line feed"},
      {"a control character", kHeader + "一\ta\x01" "b\t\t\t\n", tsv,
       "in.tsv: row 2: 形音义: U+0001 at character 2: a control character"},
      {"NUL, after a character outside the BMP", kCsvHeader + "一,𠀀x" + '\0' + ",,,\r\n", csv,
       "in.tsv: row 2: 形音义: U+0000 at character 3: a control character"},
      {"a ragged row after a cell of three lines",
       kHeader + "一\t\"a\nb\nc\"\tjat1\t\t\n" + ok + "一\t\tjat1\n", tsv,
       "in.tsv: row 4 (line 6): 3 cells; the header names 5 columns"},
      {"unknown escape", kExportHeader + "一\ta\\qb\t\t\t\n", tsv,
       "in.tsv: row 2: 形音义: unknown escape \\q (known: \\\\ \\t \\n \\r, and \\N for Null)"},
      {"backslash at the end", kExportHeader + "一\t\t\t\t\\\n", tsv,
       "in.tsv: row 2: 相关典籍: a backslash ends the cell (write \\\\ for one)"},
      {"Null inside a text", kExportHeader + "一\t\t\t\\Nx\t\n", tsv,
       "in.tsv: row 2: 例: \\N (Null) must be the whole cell"},
      {"text starting with U+FEFF", kHeader + "\xEF\xBB\xBF一\t\t\t\t\n", tsv,
       "in.tsv: row 2: 字形: the text starts with U+FEFF"},
      {"quoted cell not closed", kHeader + ok + "一\t\"open\n\t\t\t\n", tsv,
       "in.tsv: row 3: the quoted cell that begins here is not closed"},
      {"text after a closing quotation mark", kCsvHeader + "一,\"say\" more,,,\r\n", csv,
       "in.tsv: row 2: text after the closing quotation mark of a quoted cell"},
      {"CSV read as TSV", kCsvHeader + "一,,,,\r\n", tsv,
       "in.tsv: row 1: unknown column \"字形,形音义,拼音,例,相关典籍\" (column A), which holds commas: the "
       "table is CSV; name it .csv or give --format csv"},
      {"UTF-16 without --encoding", utf16(u"字形\t形音义\t拼音\t例\t相关典籍\n", true), tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 1 of the line: looks like UTF-16 (byte-order mark FF "
       "FE): use --encoding UTF-16"},
      {"big-endian UTF-16 without --encoding", utf16(u"字形\n", false), tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 1 of the line: looks like UTF-16 (byte-order mark FE "
       "FF): use --encoding UTF-16"},
      {"UTF-16 without a byte-order mark",
       utf16(u"字形\t形音义\t拼音\t例\t相关典籍\n", true, false), tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 9 of the line: looks like UTF-16 without a "
       "byte-order mark: use --encoding UTF-16LE (or UTF-16BE)"},
      {"UTF-16 without a byte-order mark that passes for UTF-8", utf16(u"a\tb\n", true, false), tsv,
       "in.tsv: line 1: the line holds NUL bytes: looks like UTF-16 without a byte-order mark: use "
       "--encoding UTF-16LE (or UTF-16BE)"},
      {"GB18030 without --encoding", kGb18030Header + kGb18030Row, tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 1 of the line: looks like GB18030 (its first line "
       "names the columns when read as GB18030, which covers GBK and GB2312): use --encoding "
       "GB18030"},
      {"Big5 without --encoding", kBig5Header + kBig5Row, tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 1 of the line: looks like Big5 (its first line names "
       "the columns when read as Big5): use --encoding Big5"},
      {"GB18030 rows under a UTF-8 header", kHeader + kGb18030Row, tsv,
       "in.tsv: line 2: invalid UTF-8 at byte 4 of the line: the file is not UTF-8: name the "
       "encoding it was saved in with --encoding (GB18030, Big5, UTF-16, ...)"},
      {"not GB18030",
       kGb18030Header + "\xD2\xBB\t\x81\x20\t\t\t\n",
       {TextFormat::Tsv, "GB18030"},
       "in.tsv: line 2: not valid GB18030 at byte 33 of the file (81 20 09 09)"},
      {"cut inside a character",
       kGb18030Header + "\xD2",
       {TextFormat::Tsv, "GB18030"},
       "in.tsv: line 2: the file ends inside a character of GB18030"},
      {"Big5-HKSCS without --encoding", kBig5Header + "\x9D\xEF\t\t\t\t\n", tsv,
       "in.tsv: line 1: invalid UTF-8 at byte 1 of the line: looks like BIG5-HKSCS (its first "
       "line names the columns when read as Big5, and the whole file reads only as BIG5-HKSCS, "
       "Big5 with the Hong Kong characters): use --encoding BIG5-HKSCS"},
      {"Big5-HKSCS read as Big5",
       kBig5Header + "\x9D\xEF\t\t\t\t\n",
       {TextFormat::Tsv, "Big5"},
       "in.tsv: line 2: not valid Big5 at byte 30 of the file (9D EF 09 09): the file reads as "
       "BIG5-HKSCS (Big5 with the Hong Kong characters): use --encoding BIG5-HKSCS"},
      {"odd UTF-16",
       utf16(u"字形\t形音义\t拼音\t例\t相关典籍\n", true) + "x",
       {TextFormat::Tsv, "UTF-16"},
       "in.tsv: line 2: the file ends inside a character of UTF-16"},
  };
  for (const BadTable& bad : cases) {
    for (const std::size_t piece_size : kPieceSizes) {
      SCOPED_TRACE(std::string(bad.name) + ", pieces of " + std::to_string(piece_size));
      auto rows = read_source_table(bad.text, "in.tsv", bad.options, piece_size);
      ASSERT_FALSE(rows);
      EXPECT_EQ(rows.error().code, ErrorCode::InvalidInput);
      EXPECT_EQ(rows.error().message.substr(0, std::string(bad.message).size()), bad.message);
    }
  }
}

}  // namespace
}  // namespace velkaro::tools
