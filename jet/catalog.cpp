// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/catalog.h"

#include <string_view>

namespace velkaro::jet {

namespace {

bool is_fixed(const ColumnDefinition* column, std::uint8_t type, std::uint16_t size) {
  return column && column->type == type && column->is_fixed() && column->length == size;
}

// The value of a fixed column of `size` bytes, nullopt for Null.
template <std::size_t Size>
Result<std::optional<FixedBytes<Size>>> fixed_value(const TableRow& row,
                                                    const ColumnDefinition& column) {
  std::vector<std::uint8_t> unused;  // a fixed column is never joined from pieces
  Result<std::optional<ByteView>> bytes = row.bytes(column, unused);
  if (!bytes) return std::move(bytes).error();
  if (!*bytes) return std::optional<FixedBytes<Size>>();
  Checked<FixedBytes<Size>> value = (*bytes)->template fixed<Size>(0);
  if (!value) return value.error();
  return std::optional<FixedBytes<Size>>(*value);
}

}  // namespace

Result<CatalogEntry::Columns> CatalogEntry::Columns::of(const Table& catalog) {
  Columns columns;
  columns.id_ = catalog.find_column(u"Id");
  columns.name_ = catalog.find_column(u"Name");
  columns.type_ = catalog.find_column(u"Type");
  columns.flags_ = catalog.find_column(u"Flags");
  if (!is_fixed(columns.id_, kColumnTypeLong, 4) ||
      !is_fixed(columns.type_, kColumnTypeInteger, 2) ||
      !is_fixed(columns.flags_, kColumnTypeLong, 4) || !columns.name_ ||
      columns.name_->type != kColumnTypeText) {
    return damaged(catalog.pages(),
                   "the catalog (MSysObjects) lacks its Id, Name, Type or Flags column");
  }
  return columns;
}

Result<std::optional<CatalogEntry>> CatalogEntry::read(const TableRow& row,
                                                       const Columns& columns) {
  Result<std::optional<FixedBytes<4>>> id = fixed_value<4>(row, *columns.id_);
  Result<std::optional<FixedBytes<2>>> type = fixed_value<2>(row, *columns.type_);
  Result<std::optional<FixedBytes<4>>> flags = fixed_value<4>(row, *columns.flags_);
  if (!id) return std::move(id).error();
  if (!type) return std::move(type).error();
  if (!flags) return std::move(flags).error();
  if (!*id || !*type) return std::optional<CatalogEntry>();
  CatalogEntry entry;
  entry.id = (*id)->u32<0>();
  entry.type = (*type)->u16<0>();
  entry.flags = *flags ? (*flags)->u32<0>() : 0;
  if (entry.is_user_table()) {
    Result<bool> has_name = row.append_text(*columns.name_, entry.name);
    if (!has_name) return std::move(has_name).error();
    if (!*has_name) return std::optional<CatalogEntry>();
  }
  return std::optional<CatalogEntry>(std::move(entry));
}

TableDefinition CatalogEntry::written_definition() {
  const auto column = [](std::u16string_view column_name, std::uint8_t column_type) {
    ColumnDefinition definition;
    definition.name = column_name;
    definition.type = column_type;
    return definition;
  };
  return TableDefinition::of(
      kTableTypeSystem,
      {column(u"Id", kColumnTypeLong), column(u"ParentId", kColumnTypeLong),
       column(u"Name", kColumnTypeText), column(u"Type", kColumnTypeInteger),
       column(u"DateCreate", kColumnTypeDateTime), column(u"DateUpdate", kColumnTypeDateTime),
       column(u"Flags", kColumnTypeLong), column(u"LvProp", kColumnTypeOle)});
}

const Bytes& CatalogEntry::write(const TableDefinition& catalog, RowLayout::Writer& row,
                                 double date) const {
  row.begin();
  const std::span<std::uint8_t> fixed = row.fixed_area();
  const auto put = [&](std::u16string_view column, const auto& store) {
    const ColumnDefinition* found = catalog.find(column);
    store(found->fixed_offset);
    row.set_present(found->number);
  };
  put(u"Id", [&](std::size_t at) { put_u32(fixed, at, id); });
  put(u"ParentId", [&](std::size_t at) { put_u32(fixed, at, parent_id); });
  put(u"Type", [&](std::size_t at) { put_u16(fixed, at, type); });
  put(u"DateCreate", [&](std::size_t at) { put_f64(fixed, at, date); });
  put(u"DateUpdate", [&](std::size_t at) { put_f64(fixed, at, date); });
  put(u"Flags", [&](std::size_t at) { put_u32(fixed, at, flags); });
  // The variable columns in slot order: Name, then LvProp (Null).
  append_utf16le(row.next_slot(), name);
  row.set_present(catalog.find(u"Name")->number);
  row.next_slot();
  return row.finish();
}

}  // namespace velkaro::jet
