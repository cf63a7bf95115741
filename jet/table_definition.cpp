// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/table_definition.h"

#include <algorithm>
#include <string>
#include <utility>

#include "jet/values.h"

namespace velkaro::jet {

namespace {

constexpr std::uint32_t kMaxRealIndexes = 256;

Error damage(std::string what) { return Error{ErrorCode::Damaged, std::move(what)}; }

// Each column has a null-mask bit of its own and each variable column a slot of its own: a
// damaged entry would otherwise read another column's value. `columns` are in number order.
Status check_places(const std::vector<ColumnDefinition>& columns) {
  const auto same_number = std::adjacent_find(
      columns.begin(), columns.end(),
      [](const ColumnDefinition& a, const ColumnDefinition& b) { return a.number == b.number; });
  if (same_number != columns.end()) {
    return damage("gives two columns the number " + std::to_string(same_number->number));
  }
  std::vector<std::uint16_t> slots;
  for (const ColumnDefinition& column : columns) {
    if (!column.is_fixed()) slots.push_back(column.variable_index);
  }
  std::sort(slots.begin(), slots.end());
  const auto same_slot = std::adjacent_find(slots.begin(), slots.end());
  if (same_slot != slots.end()) {
    return damage("gives two columns the variable slot " + std::to_string(*same_slot));
  }
  return Done{};
}

// The long-value usage maps after the names (`at`): past the indexes' blocks and names, a list
// of {column number, pg_row of its owned-pages map, pg_row of its free-space map} ended by
// FF FF. A file with none (as the writer makes) keeps its long values on any LVAL page.
Result<std::vector<LongValueMapEntry>> read_long_value_maps(ByteView tdef, std::size_t at,
                                                            std::uint32_t real_indexes,
                                                            std::uint32_t indexes) {
  const auto cut_short = [] {
    return damage("ends inside its indexes or long-value usage maps");
  };
  if (indexes > kMaxRealIndexes) {
    return damage("claims " + std::to_string(indexes) + " indexes");
  }
  at += kTdefRealIndexBlockSize * std::size_t{real_indexes} +
        kTdefIndexBlockSize * std::size_t{indexes};
  for (std::uint32_t index = 0; index < indexes; ++index) {
    Checked<std::uint16_t> name_length = tdef.u16(at);
    if (!name_length) return cut_short();
    at += 2 + *name_length;
  }
  std::vector<LongValueMapEntry> maps;
  for (;;) {
    Checked<std::uint16_t> column = tdef.u16(at);
    if (!column) return cut_short();
    if (*column == kTdefListEnd) return maps;
    Checked<FixedBytes<kTdefLongValueMapEntrySize>> entry =
        tdef.fixed<kTdefLongValueMapEntrySize>(at);
    if (!entry) return cut_short();
    maps.push_back({*column, entry->u32<2>(), entry->u32<6>()});
    at += kTdefLongValueMapEntrySize;
  }
}

}  // namespace

Result<TableDefinition> TableDefinition::read(ByteView tdef) {
  Checked<FixedBytes<kTdefColumnsOffset>> header = tdef.fixed<kTdefColumnsOffset>(0);
  if (!header) return damage("is shorter than its header: " + header.error().message);
  TableDefinition definition;
  definition.table_type = header->u8<kTdefTableTypeOffset>();
  definition.row_count = header->u32<kTdefRowCountOffset>();
  definition.max_columns = header->u16<kTdefMaxColumnsOffset>();
  definition.variable_columns = header->u16<kTdefVariableColumnsOffset>();
  definition.owned_map = header->u32<kTdefOwnedMapOffset>();
  definition.free_map = header->u32<kTdefFreeMapOffset>();
  const std::uint16_t column_count = header->u16<kTdefColumnCountOffset>();
  const std::uint32_t real_indexes = header->u32<kTdefRealIndexCountOffset>();
  const std::uint32_t indexes = header->u32<kTdefIndexCountOffset>();
  if (column_count > kMaxColumns || real_indexes > kMaxRealIndexes) {
    return damage("claims " + std::to_string(column_count) + " columns and " +
                  std::to_string(real_indexes) + " indexes");
  }
  std::size_t at = kTdefColumnsOffset + kTdefRealIndexEntrySize * real_indexes;
  if (!tdef.has(at, kColumnEntrySize * std::size_t{column_count})) {
    return damage("is shorter than its column list");
  }
  std::vector<ColumnDefinition>& columns = definition.columns;
  columns.reserve(column_count);
  for (std::uint16_t i = 0; i < column_count; ++i, at += kColumnEntrySize) {
    Checked<FixedBytes<kColumnEntrySize>> entry = tdef.fixed<kColumnEntrySize>(at);
    if (!entry) return damage("is shorter than its column list");
    const ColumnDefinition& column = columns.emplace_back(ColumnDefinition::read(*entry));
    const bool bad_fixed = column.is_fixed() && std::size_t{column.fixed_offset} + column.length >
                                                    kPageSize - kDataPageRowOffsetsOffset - 2;
    const bool bad_variable = !column.is_fixed() && column.variable_index >= definition.max_columns;
    if (column.number >= definition.max_columns || bad_fixed || bad_variable) {
      return damage("has a column entry out of range");
    }
  }
  for (ColumnDefinition& column : columns) {
    Checked<std::uint16_t> length = tdef.u16(at);
    if (!length) return damage("ends inside its column names");
    Checked<ByteView> name = tdef.sub(at + 2, *length);
    if (!name) return damage("ends inside its column names");
    if (!walk_text(*name, [&column](char16_t unit) { column.name.push_back(unit); })) {
      return damage("has a column name of odd length");
    }
    at += 2 + name->size();
  }
  std::stable_sort(
      columns.begin(), columns.end(),
      [](const ColumnDefinition& a, const ColumnDefinition& b) { return a.number < b.number; });
  if (Status placed = check_places(columns); !placed) return std::move(placed).error();
  Result<std::vector<LongValueMapEntry>> maps =
      read_long_value_maps(tdef, at, real_indexes, indexes);
  if (!maps) return std::move(maps).error();
  definition.long_value_maps = std::move(*maps);
  return definition;
}

TableDefinition TableDefinition::of(std::uint8_t table_type,
                                    std::vector<ColumnDefinition> columns) {
  TableDefinition definition;
  definition.table_type = table_type;
  definition.max_columns = static_cast<std::uint16_t>(columns.size());
  definition.columns = std::move(columns);
  std::uint16_t fixed_end = 0;
  for (std::size_t number = 0; number < definition.columns.size(); ++number) {
    ColumnDefinition& column = definition.columns[number];
    column.number = static_cast<std::uint16_t>(number);
    switch (column.type) {
      case kColumnTypeInteger:
        column.length = 2;
        break;
      case kColumnTypeLong:
        column.length = 4;
        break;
      case kColumnTypeDateTime:
        column.length = 8;
        break;
      case kColumnTypeText:
        column.length = kTextColumnLength;
        break;
      default:  // the long values, MEMO and OLE
        column.length = 0;
        break;
    }
    const bool fixed = column.type == kColumnTypeInteger || column.type == kColumnTypeLong ||
                       column.type == kColumnTypeDateTime;
    column.flags = fixed ? kColumnFlagFixed | kColumnFlagNullable : kColumnFlagNullable;
    if (fixed) {
      column.fixed_offset = fixed_end;
      fixed_end = static_cast<std::uint16_t>(fixed_end + column.length);
    } else {
      column.variable_index = definition.variable_columns++;
    }
  }
  return definition;
}

std::size_t TableDefinition::fixed_size() const noexcept {
  std::size_t size = 0;
  for (const ColumnDefinition& column : columns) {
    if (column.is_fixed()) size = std::max(size, std::size_t{column.fixed_offset} + column.length);
  }
  return size;
}

const ColumnDefinition* TableDefinition::find(std::u16string_view name) const noexcept {
  for (const ColumnDefinition& column : columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

Result<Bytes> TableDefinition::write() const {
  Bytes tdef(kTdefColumnsOffset, 0);
  tdef[0] = kPageTypeTableDefinition;
  tdef[1] = kPageMarker;
  put_u32(tdef, kTdefRowCountOffset, row_count);
  put_u32(tdef, kTdefUnknownConstantOffset, kTdefUnknownConstant);
  tdef[kTdefAutoNumberFlagOffset] = 0x01;
  tdef[kTdefTableTypeOffset] = table_type;
  put_u16(tdef, kTdefMaxColumnsOffset, max_columns);
  put_u16(tdef, kTdefVariableColumnsOffset, variable_columns);
  put_u16(tdef, kTdefColumnCountOffset, static_cast<std::uint16_t>(columns.size()));
  put_u32(tdef, kTdefOwnedMapOffset, owned_map);
  put_u32(tdef, kTdefFreeMapOffset, free_map);
  for (const ColumnDefinition& column : columns) column.write(tdef);
  for (const ColumnDefinition& column : columns) {
    append_u16(tdef, static_cast<std::uint16_t>(column.name.size() * 2));
    append_utf16le(tdef, column.name);
  }
  // No indexes; the long-value usage maps, then the end of the list.
  for (const LongValueMapEntry& map : long_value_maps) {
    append_u16(tdef, map.column);
    append_u32(tdef, map.owned_map);
    append_u32(tdef, map.free_map);
  }
  append_u16(tdef, kTdefListEnd);

  // The definition and the 8-byte page header must fit one page.
  if (tdef.size() + kPageHeaderSize > kPageSize) {
    return Error{ErrorCode::InvalidInput,
                 "the table definition needs " + std::to_string(tdef.size()) +
                     " bytes, more than one page holds: use fewer or shorter column names"};
  }
  put_u32(tdef, kTdefLengthOffset, static_cast<std::uint32_t>(tdef.size()));
  put_u16(tdef, kPageFreeSpaceOffset,
          static_cast<std::uint16_t>(kPageSize - tdef.size() - kPageHeaderSize));
  tdef.resize(kPageSize, 0);
  return tdef;
}

}  // namespace velkaro::jet
