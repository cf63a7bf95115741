// SPDX-License-Identifier: GPL-3.0-or-later
// What a spreadsheet's default import reads as a value, as LibreOffice Calc and gnumeric were
// seen to read it, and what stays a text; what each route changes.
#include "texttable/spreadsheet_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::tools {
namespace {

TEST(SpreadsheetChangesTest, TheDefaultImportReadsTheseAsValues) {
  const std::pair<std::u16string, const char*> cases[] = {
      {u"1e5", "a number"},
      {u"001", "a number"},
      {u"+86", "a number"},
      {u"1,000", "a number"},
      {u"1.10", "a number"},
      {u"1.5E+10", "a number"},
      {u"12345678901234567890", "a number"},
      {u"-1", "a number"},
      {u".5", "a number"},
      {u"(1)", "a number"},
      {u" 42 ", "a number"},
      {u"3/4", "a date"},
      {u"2024-01-05", "a date"},
      {u"5-Jan", "a date"},
      {u"Jan 5", "a date"},
      {u"12:30", "a time"},
      {u"3pm", "a time"},
      {u"50%", "a percentage"},
      {u"1 1/2", "a fraction"},
      {u"true", "a truth value"},
      {u"FALSE", "a truth value"},
      {u"=A1", "a formula"},
      {u"@a", "a formula"},
      {u"-abc", "a formula or a signed number"},
      {u"'x", "a text marked by a leading ' (which is dropped)"},
      {u"１２３", "a number (its full-width characters read as ASCII)"},
  };
  for (const auto& [text, reading] : cases) {
    EXPECT_EQ(default_import_reading(text), std::optional<std::string>(reading));
  }
}

TEST(SpreadsheetChangesTest, TheseStayTexts) {
  const std::u16string cases[] = {
      u"", u"jat1", u"coeng4", u"hou2 ", u"Janet", u"一", u"1号", u"a1", u"N", u"\\N", u"-", u"+",
      u"=", u"'", u"1.2.3.4.5", u"12:", u"x 1/2", u"true story", u"部首：一#总笔画：1"};
  for (const std::u16string& text : cases) {
    EXPECT_EQ(default_import_reading(text), std::nullopt) << std::string(text.begin(), text.end());
  }
}

TEST(SpreadsheetChangesTest, EachRouteChangesItsOwn) {
  const auto kinds = [](std::u16string_view text, SpreadsheetRoute route) {
    std::vector<std::string_view> found;
    for (const SpreadsheetChange& change : spreadsheet_changes(text, route)) {
      found.push_back(change.kind);
    }
    return found;
  };
  using Kinds = std::vector<std::string_view>;
  EXPECT_EQ(kinds(u"001", SpreadsheetRoute::Csv), Kinds{"converted"});
  EXPECT_EQ(kinds(u"001", SpreadsheetRoute::Tsv), Kinds{"converted"});
  EXPECT_EQ(kinds(u"001", SpreadsheetRoute::CsvAsText), Kinds{});
  EXPECT_EQ(kinds(u"001", SpreadsheetRoute::Ods), Kinds{});
  EXPECT_EQ(kinds(u"a\r\nb\tc", SpreadsheetRoute::Tsv), Kinds{});
  EXPECT_EQ(kinds(u"a\r\nb\tc", SpreadsheetRoute::Xlsx), (Kinds{"carriage-return", "tab"}));
  EXPECT_EQ(kinds(std::u16string(40000, u'a'), SpreadsheetRoute::Ods), Kinds{});
  EXPECT_EQ(kinds(std::u16string(40000, u'a'), SpreadsheetRoute::Csv), Kinds{"too-long"});
  EXPECT_EQ(kinds(u"a_x0041_", SpreadsheetRoute::Xlsx), Kinds{"xlsx-escape"});
  EXPECT_EQ(kinds(u"a_x0041_", SpreadsheetRoute::Ods), Kinds{});
  EXPECT_EQ(kinds(u"a\u007Fb\u0085c", SpreadsheetRoute::Ods), Kinds{"control-character"});
  EXPECT_EQ(kinds(u"a\u007Fb\u0085c", SpreadsheetRoute::Csv), Kinds{});
}

}  // namespace
}  // namespace velkaro::tools
