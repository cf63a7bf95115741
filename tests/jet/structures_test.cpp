// SPDX-License-Identifier: GPL-3.0-or-later
// The structures on disk, each read back from what it writes, and the checked reads under them:
// a read past the end of a structure's bytes is refused with an error, in every build.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/row_layout.h"
#include "jet/table_definition.h"
#include "jet/usage_map.h"
#include "jet/values.h"

namespace velkaro::jet {
namespace {

TEST(CheckedRead, AReadPastTheEndIsAnError) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const ByteView view(bytes);
  struct Case {
    const char* name;
    std::size_t at;
    std::size_t count;
    bool inside;
  };
  const Case cases[] = {
      {"the first bytes", 0, 4, true},
      {"the last bytes", 2, 4, true},
      {"nothing at the end", 6, 0, true},
      {"one byte past the end", 3, 4, false},
      {"beginning past the end", 7, 0, false},
      {"a count that wraps around", 2, std::numeric_limits<std::size_t>::max(), false},
      {"an offset that wraps around", std::numeric_limits<std::size_t>::max(), 2, false},
  };
  for (const Case& c : cases) {
    const Checked<ByteView> sub = view.sub(c.at, c.count);
    ASSERT_EQ(static_cast<bool>(sub), c.inside) << c.name;
    if (c.inside) {
      EXPECT_EQ(sub->size(), c.count) << c.name;
      continue;
    }
    const Error error = sub.error();
    EXPECT_EQ(error.code, ErrorCode::Damaged) << c.name;
    EXPECT_NE(error.message.find("passes the end of its 6 bytes"), std::string::npos)
        << c.name << ": " << error.message;
  }
  EXPECT_EQ(*view.u16(4), 0x0605);
  EXPECT_EQ(*view.u32(2), 0x06050403u);
  EXPECT_FALSE(view.u16(5));
  EXPECT_FALSE(view.u32(3));
  EXPECT_FALSE(view.fixed<7>(0));
  EXPECT_EQ(view.fixed<6>(0)->u16<4>(), 0x0605);
}

TableDefinition three_columns() {
  const auto column = [](std::u16string_view name, std::uint8_t type, std::uint8_t extra_flags) {
    ColumnDefinition definition;
    definition.name = name;
    definition.type = type;
    definition.extra_flags = extra_flags;
    return definition;
  };
  TableDefinition definition = TableDefinition::of(
      kTableTypeUser, {column(u"字形", kColumnTypeText, kColumnExtraFlagCompressed),
                       column(u"Id", kColumnTypeLong, 0),
                       column(u"例", kColumnTypeMemo, kColumnExtraFlagCompressed)});
  definition.row_count = 7;
  definition.owned_map = row_pointer(3, 2);
  definition.free_map = row_pointer(3, 3);
  definition.long_value_maps = {{2, row_pointer(3, 4), row_pointer(3, 5)}};
  return definition;
}

TEST(TableDefinitionBytes, WhatIsWrittenReadsBack) {
  const TableDefinition written = three_columns();
  const Result<Bytes> page = written.write();
  ASSERT_TRUE(page) << page.error().message;
  const Result<TableDefinition> read = TableDefinition::read(ByteView(*page));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->row_count, 7u);
  EXPECT_EQ(read->variable_columns, 2);
  EXPECT_EQ(read->owned_map, written.owned_map);
  EXPECT_EQ(read->free_map, written.free_map);
  ASSERT_EQ(read->columns.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ColumnDefinition& a = written.columns[i];
    const ColumnDefinition& b = read->columns[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.extra_flags, b.extra_flags);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.variable_index, b.variable_index);
    EXPECT_EQ(a.fixed_offset, b.fixed_offset);
    EXPECT_EQ(a.length, b.length);
  }
  ASSERT_EQ(read->long_value_maps.size(), 1u);
  EXPECT_EQ(read->long_value_maps[0].owned_map, row_pointer(3, 4));
}

// A definition cut anywhere before its end is refused, with the part it ends in.
TEST(TableDefinitionBytes, EveryTruncationIsRefused) {
  const Result<Bytes> page = three_columns().write();
  ASSERT_TRUE(page);
  const std::uint32_t length = *ByteView(*page).u32(kTdefLengthOffset);
  for (std::size_t cut = 0; cut < length; ++cut) {
    const Result<TableDefinition> read =
        TableDefinition::read(ByteView(std::span(*page).first(cut)));
    ASSERT_FALSE(read) << "cut at " << cut;
    EXPECT_EQ(read.error().code, ErrorCode::Damaged);
    const std::string& message = read.error().message;
    const bool says_where = message.starts_with("is shorter than its") ||
                            message.starts_with("ends inside its");
    EXPECT_TRUE(says_where) << "cut at " << cut << ": " << message;
  }
}

TEST(UsageMapBytes, AListingReadsBackAndShortRowsAreRefused) {
  const std::vector<std::uint32_t> pages = {6, 7, 100, 511};
  const Bytes row = UsageMap::listing(pages).write();
  ASSERT_EQ(row.size(), kUsageMapRowSize);
  EXPECT_TRUE(UsageMap::read(ByteView(row)));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> row;
    const char* says;
  };
  const Case cases[] = {
      {"no bytes", {}, "is empty"},
      {"an inline map cut inside its first page", {kUsageMapInline, 0, 0, 0}, "is too short"},
      {"an unknown kind", {0x07, 0, 0, 0, 0}, "has unknown type 7"},
  };
  for (const Case& c : cases) {
    const Result<UsageMap> read = UsageMap::read(ByteView(c.row));
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().message, c.says) << c.name;
  }
}

TEST(LongValueHeaderBytes, WhatIsWrittenReadsBack) {
  const LongValueHeader cases[] = {
      {0, kMemoInline, 0},
      {4076, kMemoSingleRow, row_pointer(9, 3)},
      {0xFF'FFFF, kMemoChained, row_pointer(0xFF'FFFF, 0xFF)},
  };
  for (const LongValueHeader& written : cases) {
    Bytes bytes;
    written.write(bytes);
    ASSERT_EQ(bytes.size(), kMemoHeaderSize);
    const Checked<FixedBytes<kMemoHeaderSize>> stored =
        ByteView(bytes).fixed<kMemoHeaderSize>(0);
    ASSERT_TRUE(stored);
    const LongValueHeader read = LongValueHeader::read(*stored);
    EXPECT_EQ(read.length, written.length);
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.pointer, written.pointer);
  }
}

TEST(RowBytes, AWrittenRowReadsBackAndBrokenLayoutsAreRefused) {
  const TableDefinition definition = three_columns();
  RowLayout::Writer writer(definition.columns.size(), definition.fixed_size(),
                           definition.variable_columns);
  writer.begin();
  put_u32(writer.fixed_area(), definition.columns[1].fixed_offset, 42);
  writer.set_present(1);
  append_utf16le(writer.next_slot(), u"字");
  writer.set_present(0);
  writer.next_slot();  // 例: Null
  const Bytes row = writer.finish();

  const std::optional<RowLayout> layout = RowLayout::of(ByteView(row), true);
  ASSERT_TRUE(layout);
  const FieldBytes glyph = layout->field(definition.columns[0]);
  ASSERT_FALSE(glyph.is_null());
  EXPECT_EQ(glyph.bytes().size(), 2u);
  EXPECT_EQ(*layout->field(definition.columns[1]).bytes().u32(0), 42u);
  EXPECT_TRUE(layout->field(definition.columns[2]).is_null());

  struct Case {
    const char* name;
    std::vector<std::uint8_t> row;
  };
  const Case cases[] = {
      {"no bytes", {}},
      {"a column count cut short", {0x03}},
      {"a null mask longer than the row", {0xFF, 0x00, 0x00}},
      {"no room for the slot count", {0x03, 0x00, 0x00, 0x07}},
      {"more slots than the row holds", {0x03, 0x00, 0x02, 0x00, 0x09, 0x00, 0x07}},
  };
  for (const Case& c : cases) EXPECT_FALSE(RowLayout::of(ByteView(c.row), true)) << c.name;
}

}  // namespace
}  // namespace velkaro::jet
