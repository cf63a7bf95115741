// The text table that `velkaro-dict build` reads: good tables and every kind of bad line.
#include "tools/velkaro-dict/source_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::tools {
namespace {

using jet::Cell;

const std::string kHeader = "字形\t形音义\t拼音\t例\t相关典籍\n";

struct GoodTable {
  const char* name;
  std::string text;
  // This order holds whatever order the header of the table uses. Null is std::nullopt and differs
  // from an empty text, so the two must not be swapped in a new case.
  std::vector<std::vector<Cell>> rows;  // in the order 字形, 形音义, 拼音, 例, 相关典籍
};

TEST(SourceTableTest, ReadsGoodTables) {
  const std::vector<GoodTable> cases = {
      {"header only", kHeader, {}},
      {"Null and empty", kHeader + "\\N\t\t\\N\t\t\\N\n",
       {{std::nullopt, u"", std::nullopt, u"", std::nullopt}}},
      {"escapes", kHeader + "a\\\\b\ta\\tb\ta\\nb\ta\\rb\t\\\\N\n",
       {{u"a\\b", u"a\tb", u"a\nb", u"a\rb", u"\\N"}}},
      {"columns in another order", "拼音\t相关典籍\t字形\t例\t形音义\njat1\ts\t一\te\tn\n",
       {{u"一", u"n", u"jat1", u"e", u"s"}}},
      {"CR LF, no final line end, byte-order mark",
       "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) + "\r\n" +
           "一\t#\tjat1\t＃\t𠀀\r\n丁\t\t\t\t",
       {{u"一", u"#", u"jat1", u"＃", u"𠀀"}, {u"丁", u"", u"", u"", u""}}},
      {"longest TEXT", kHeader + std::string(255, 'a') + "\t\t\t\t\n",
       {{std::u16string(255, u'a'), u"", u"", u"", u""}}},
  };
  for (const GoodTable& good : cases) {
    SCOPED_TRACE(good.name);
    auto rows = parse_source_table(good.text, "in.tsv");
    ASSERT_TRUE(rows) << rows.error().message;
    EXPECT_EQ(*rows, good.rows);
  }
}

struct BadTable {
  const char* name;
  std::string text;
  // The start of the message is enough, so a case may stop before the advice that follows. It
  // should still reach far enough to tell its reason from the others.
  const char* message;
};

TEST(SourceTableTest, BadLinesNameTheLineAndTheReason) {
  const std::string ok = "一\t\tjat1\t\t\n";
  const std::vector<BadTable> cases = {
      {"empty file", "", "in.tsv:1: empty file; the first line must name the columns"},
      {"unknown column", "字形\t形音义\t拼音\t例\t出处\n",
       "in.tsv:1: unknown column \"出处\" (the columns are 字形, 形音义, 拼音, 例, 相关典籍)"},
      {"missing column", "字形\t形音义\t拼音\t例\n", "in.tsv:1: missing column 相关典籍"},
      {"column twice", "字形\t形音义\t拼音\t例\t相关典籍\t例\n", "in.tsv:1: column 例 appears twice"},
      {"too few cells", kHeader + ok + "一\t\tjat1\n", "in.tsv:3: 3 cells; the header names 5 columns"},
      {"too many cells", kHeader + ok + ok.substr(0, ok.size() - 1) + "\tx\n",
       "in.tsv:3: 6 cells; the header names 5 columns"},
      {"empty line", kHeader + "\n" + ok, "in.tsv:2: 1 cell; the header names 5 columns"},
      {"invalid UTF-8", kHeader + ok + "一\t\xE4\xB8\tjat1\t\t\n",
       "in.tsv:3: invalid UTF-8 at byte 5 of the line"},
      {"encoded surrogate", kHeader + "\xED\xA0\x80\t\t\t\t\n",
       "in.tsv:2: invalid UTF-8 at byte 1 of the line"},
      {"TEXT over 255", kHeader + "一\t\t" + std::string(256, 'a') + "\t\t\n",
       "in.tsv:2: 拼音: a text of 256 characters; a TEXT field holds at most 255"},
      {"unknown escape", kHeader + "一\ta\\qb\t\t\t\n",
       "in.tsv:2: 形音义: unknown escape \\q (known: \\\\ \\t \\n \\r, and \\N for Null)"},
      {"backslash at the end", kHeader + "一\t\t\t\t\\\n",
       "in.tsv:2: 相关典籍: a backslash ends the cell (write \\\\ for one)"},
      {"Null inside a text", kHeader + "一\t\t\t\\Nx\t\n", "in.tsv:2: 例: \\N (Null) must be the whole cell"},
      {"text starting with U+FEFF", kHeader + "\xEF\xBB\xBF一\t\t\t\t\n",
       "in.tsv:2: 字形: the text starts with U+FEFF"},
  };
  for (const BadTable& bad : cases) {
    SCOPED_TRACE(bad.name);
    auto rows = parse_source_table(bad.text, "in.tsv");
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().code, ErrorCode::InvalidInput);
    EXPECT_EQ(rows.error().message.substr(0, std::string(bad.message).size()), bad.message);
  }
}

}  // namespace
}  // namespace velkaro::tools
