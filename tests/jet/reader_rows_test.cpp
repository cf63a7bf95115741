// SPDX-License-Identifier: GPL-3.0-or-later
// Rows and values read back from files the writer made: every stored form, table order,
// deleted and moved rows.

#include <gtest/gtest.h>

#include "tests/jet/reader_fixture.h"

namespace velkaro::jet {
namespace {

using testing::Rows;

const TableLayout kTable{u"表1", {{u"text", ColumnType::Text}, {u"memo", ColumnType::Memo}}};

std::u16string repeated(std::u16string_view piece, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReaderRoundTrip, EveryValueComesBackExactly) {
  const Rows rows = {
      {std::nullopt, std::nullopt},
      {u"", u""},  // empty, not Null
      {u"a", u"short memo, stored inline"},
      {u"字形", repeated(u"形音义#", 300)},          // one long-value row
      {u"\U00020000", repeated(u"相关典籍", 3000)},  // outside the BMP; a chained memo
      {std::u16string(1, u'\xD800'), std::u16string(u"x") + u'\xDC00'},  // lone surrogates
      {repeated(u"z", 255), repeated(u"\U0001F600", 9000)},  // longest TEXT; a chain of pairs
      {u"Ünïcödé ÿ", u"Latin-1 only, maybe compressed: àéîõü"},
      {u" ", std::nullopt},
  };
  Result<Database> database = testing::open(testing::make_file(kTable, rows));
  ASSERT_TRUE(database) << database.error().message;
  Result<Rows> read = testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->size(), rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) EXPECT_EQ((*read)[row], rows[row]) << row;
}

TEST(ReaderRoundTrip, ManyPagesKeepTheirOrder) {
  // Data pages past page 511, which the owned-pages map reaches through a bitmap page.
  Rows rows;
  for (int i = 0; i < 5000; ++i) {
    rows.push_back({repeated(std::u16string(1, static_cast<char16_t>(0x4E00 + i)), 200), u"m"});
  }
  const auto file = testing::make_file(kTable, rows);
  ASSERT_NE(testing::find_page(file, kPageTypeUsageBitmap), 0u);
  Result<Database> database = testing::open(file);
  ASSERT_TRUE(database) << database.error().message;
  Result<Rows> read = testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, rows);
}

TEST(ReaderRoundTrip, CatalogListsTheUserTableOnly) {
  Result<Database> database = testing::open(testing::make_file(kTable, {}));
  ASSERT_TRUE(database) << database.error().message;
  EXPECT_EQ(database->table_names(), std::vector<std::u16string>{u"表1"});
  Result<Table> table = database->table(u"表1");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->row_count(), 0u);
  ASSERT_EQ(table->columns().size(), 2u);
  EXPECT_EQ(table->columns()[1].name, u"memo");
  EXPECT_EQ(database->table(u"表2").error().code, ErrorCode::TableMissing);
}

// Rows as Jet leaves them after edits: a deleted row, and a row moved to another slot with a
// pointer left in its place.
TEST(ReaderRows, DeletedRowsAreSkippedAndMovedRowsKeepTheirPlace) {
  const Rows rows = {{u"A", u"a"}, {u"B", u"b"}, {u"C", u"c"}, {u"D", u"d"}, {u"E", u"e"}};
  auto file = testing::make_file(kTable, rows);
  const std::uint32_t tdef =
      testing::find_page(file, kPageTypeTableDefinition, ~0u, kCatalogDefinitionPage + 1);
  const std::uint32_t data = testing::find_page(file, kPageTypeData, tdef);
  const std::size_t slots = std::size_t{data} * kPageSize + kDataPageRowOffsetsOffset;
  auto flag = [&](std::size_t slot, std::uint16_t flags) {
    testing::put_u16(file, slots + 2 * slot, testing::get_u16(file, slots + 2 * slot) | flags);
  };
  // Slot 1 (B) becomes a pointer to slot 3, whose row (D) is the moved body; C is deleted.
  const std::size_t b_row =
      std::size_t{data} * kPageSize + (testing::get_u16(file, slots + 2) & kRowOffsetMask);
  testing::put_u32(file, b_row, data << 8 | 3);
  flag(1, kRowFlagOverflow);
  flag(3, kRowFlagDeleted);
  flag(2, kRowFlagDeleted | kRowFlagOverflow);
  testing::put_u32(file, std::size_t{tdef} * kPageSize + kTdefRowCountOffset, 3);  // as Jet keeps it

  Result<Database> database = testing::open(file);
  ASSERT_TRUE(database) << database.error().message;
  Result<Rows> read = testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, (Rows{{u"A", u"a"}, {u"D", u"d"}, {u"E", u"e"}}));
}

// Compressed text: after FF FE one byte is one Latin-1 character (not code page 1252), and a
// zero byte switches to two-byte units and back.
TEST(ReaderRows, CompressedTextIsLatin1WithModeSwitches) {
  auto file = testing::make_file(kTable, {{u"wxy字", u"memo"}});
  const std::size_t at = testing::offset_of(file, u"wxy字");
  const std::uint8_t compressed[] = {0xFF, 0xFE, 0x80, 0x9F, 0x41, 0x00, 0x42, 0x20};
  std::copy(std::begin(compressed), std::end(compressed), file.begin() + static_cast<long>(at));
  Result<Database> database = testing::open(file);
  ASSERT_TRUE(database) << database.error().message;
  Result<Rows> read = testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ((*read)[0][0], std::u16string(u"\u0080\u009FA\u2042"));
}

}  // namespace
}  // namespace velkaro::jet
