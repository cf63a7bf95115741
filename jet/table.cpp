// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/table.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#ifndef VELKARO_BYTES_ONLY
#include "base/split_work.h"
#endif
#include "base/utf8.h"
#include "jet/format.h"
#include "jet/values.h"

namespace velkaro::jet {

namespace {

constexpr std::size_t kMaxDefinitionPages = 64;
#ifndef VELKARO_BYTES_ONLY
// A table of more rows than this has its long values claimed in parts, on threads of their own.
constexpr std::size_t kMinRowsPerClaimingPart = 20'000;
constexpr std::size_t kMaxClaimingParts = 4;
#endif
constexpr std::uint32_t kMaxRealIndexes = 256;

ValuePlace place(const Table& table, std::size_t row, const ColumnInfo& column) {
  return {table.name(), row, column.name};
}

// The pages a usage map (the row `map_pointer` names) lists, in increasing order, each once;
// `what` names the map.
Result<std::vector<std::uint32_t>> usage_map_pages(const PageFile& file, std::uint32_t map_pointer,
                                                   const std::string& what) {
  Result<RowLocation> location = pointed_row(file, map_pointer, [&] { return what; });
  if (!location) return std::move(location).error();
  const ByteView map = row_bytes(file, *location);
  std::vector<std::uint32_t> pages;
  std::uint64_t past_end = UINT64_MAX;
  auto add_bits = [&](ByteView bitmap, std::uint64_t start) {
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
      const std::uint8_t bits = bitmap.u8(byte);
      if (bits == 0) continue;
      for (std::size_t bit = 0; bit < 8; ++bit) {
        const std::uint64_t number = start + byte * 8 + bit;
        if ((bits >> bit & 1) == 0) continue;
        if (number >= file.page_count) {
          past_end = std::min(past_end, number);
          continue;
        }
        pages.push_back(static_cast<std::uint32_t>(number));
      }
    }
  };
  if (map.size() < 1) return damaged(file, what + " is empty");
  if (map.u8(0) == kUsageMapInline) {
    if (map.size() < kUsageMapBitmapOffset) return damaged(file, what + " is too short");
    add_bits(map.sub(kUsageMapBitmapOffset, map.size() - kUsageMapBitmapOffset),
             map.u32(kUsageMapStartOffset));
  } else if (map.u8(0) == kUsageMapReference) {
    for (std::size_t slot = 0; slot < (map.size() - 1) / 4; ++slot) {
      const std::uint32_t number = map.u32(1 + 4 * slot);
      if (number == 0) continue;
      Result<ByteView> bitmap =
          page_of_type(file, number, kPageTypeUsageBitmap, [&] { return what; });
      if (!bitmap) return std::move(bitmap).error();
      add_bits(bitmap->sub(kBitmapPageDataOffset, kPageSize - kBitmapPageDataOffset),
               std::uint64_t{slot} * kBitmapPagePages);
    }
  } else {
    return damaged(file, what + " has unknown type " + std::to_string(map.u8(0)));
  }
  if (past_end != UINT64_MAX) {
    return damaged(file, what + " lists page " + std::to_string(past_end) + ", past the file's " +
                             std::to_string(file.page_count) + " pages (truncated?)");
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

// One table's definition read from its pages: its columns, and where its rows lie. Messages
// name the definition.
class DefinitionReader {
 public:
  DefinitionReader(const PageFile& file, std::u16string_view name, std::uint32_t page)
      : file_(file), name_(name), page_(page), what_("the definition of table " + to_utf8(name)) {}

  // The definition's pages joined: the whole first page, then each continuation after its
  // header.
  Result<std::vector<std::uint8_t>> assemble() const {
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> seen;
    std::uint32_t number = page_;  // the first page is checked like the others: never 0
    do {
      if (std::find(seen.begin(), seen.end(), number) != seen.end() ||
          seen.size() == kMaxDefinitionPages) {
        return damaged(file_, what_ + " has a looping or over-long page chain");
      }
      seen.push_back(number);
      Result<ByteView> page =
          page_of_type(file_, number, kPageTypeTableDefinition, [this] { return what_; });
      if (!page) return std::move(page).error();
      const auto bytes = page->span().subspan(buffer.empty() ? 0 : kPageHeaderSize);
      buffer.insert(buffer.end(), bytes.begin(), bytes.end());
      number = page->u32(kTdefNextPageOffset);
    } while (number != 0);
    return buffer;
  }

  // The columns, in column-number order; `names_end` is set to the offset after their names.
  Result<std::vector<ColumnInfo>> columns(ByteView tdef, std::size_t& names_end) const {
    const std::uint16_t max_columns = tdef.u16(kTdefMaxColumnsOffset);
    const std::uint16_t column_count = tdef.u16(kTdefColumnCountOffset);
    const std::uint32_t real_indexes = tdef.u32(kTdefRealIndexCountOffset);
    if (column_count > kMaxColumns || real_indexes > kMaxRealIndexes) {
      return damaged(file_, what_ + " claims " + std::to_string(column_count) + " columns and " +
                                std::to_string(real_indexes) + " indexes");
    }
    std::size_t at = kTdefColumnsOffset + kTdefRealIndexEntrySize * real_indexes;
    if (!tdef.has(at, kColumnEntrySize * std::size_t{column_count})) {
      return damaged(file_, what_ + " is shorter than its column list");
    }
    std::vector<ColumnInfo> columns(column_count);
    for (ColumnInfo& column : columns) {
      const ByteView entry = tdef.sub(at, kColumnEntrySize);
      column.type = entry.u8(kColumnTypeOffset);
      column.flags = entry.u8(kColumnFlagsOffset);
      column.number = entry.u16(kColumnNumberOffset);
      column.variable_index = entry.u16(kColumnVariableIndexOffset);
      column.fixed_offset = entry.u16(kColumnFixedOffsetOffset);
      column.length = entry.u16(kColumnLengthOffset);
      const bool bad_fixed = column.is_fixed() && std::size_t{column.fixed_offset} + column.length >
                                                      kPageSize - kDataPageRowOffsetsOffset - 2;
      const bool bad_variable = !column.is_fixed() && column.variable_index >= max_columns;
      if (column.number >= max_columns || bad_fixed || bad_variable) {
        return damaged(file_, what_ + " has a column entry out of range");
      }
      at += kColumnEntrySize;
    }
    for (ColumnInfo& column : columns) {
      if (!tdef.has(at, 2) || !tdef.has(at + 2, tdef.u16(at))) {
        return damaged(file_, what_ + " ends inside its column names");
      }
      const ByteView name = tdef.sub(at + 2, tdef.u16(at));
      if (!walk_text(name, [&column](char16_t unit) { column.name.push_back(unit); })) {
        return damaged(file_, what_ + " has a column name of odd length");
      }
      at += 2 + name.size();
    }
    names_end = at;
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnInfo& a, const ColumnInfo& b) { return a.number < b.number; });
    if (Status placed = check_places(columns); !placed) return std::move(placed).error();
    return columns;
  }

  // The long-value usage maps after the names (`at`): past the indexes' blocks and names, a
  // list of {column number, pg_row of its owned-pages map, pg_row of its free-space map} ended
  // by FF FF. A file with none (as the writer makes) keeps its long values on any LVAL page.
  Result<LongValuePages> long_value_pages(ByteView tdef, std::size_t at) const {
    const std::uint32_t real_indexes = tdef.u32(kTdefRealIndexCountOffset);
    const std::uint32_t indexes = tdef.u32(kTdefIndexCountOffset);
    const auto cut_short = [&] {
      return damaged(file_, what_ + " ends inside its indexes or long-value usage maps");
    };
    if (indexes > kMaxRealIndexes) {
      return damaged(file_, what_ + " claims " + std::to_string(indexes) + " indexes");
    }
    at += kTdefRealIndexBlockSize * std::size_t{real_indexes} +
          kTdefIndexBlockSize * std::size_t{indexes};
    for (std::uint32_t index = 0; index < indexes; ++index) {
      if (!tdef.has(at, 2)) return cut_short();
      at += 2 + tdef.u16(at);
    }
    LongValuePages pages;
    for (;;) {
      if (!tdef.has(at, 2)) return cut_short();
      const std::uint16_t column = tdef.u16(at);
      if (column == kTdefListEnd) return pages;
      if (!tdef.has(at, kTdefLongValueMapEntrySize)) return cut_short();
      Result<std::vector<std::uint32_t>> owned =
          usage_map_pages(file_, tdef.u32(at + 2),
                          what_ + ": the long-value usage map of column " + std::to_string(column));
      if (!owned) return std::move(owned).error();
      pages.add_column_map(column, std::move(*owned));
      at += kTdefLongValueMapEntrySize;
    }
  }

  // The rows of every page of the owned-pages map. Each page must be one of this table's data
  // pages and each row is read once; the rows found must be as many as the definition counts.
  // (A page of another table in the map, a page copied into it, a damaged offset table or
  // overflow pointer would otherwise read as a shorter or longer table.)
  Result<std::vector<RowLocation>> rows(ByteView tdef) const {
    Result<std::vector<std::uint32_t>> pages =
        usage_map_pages(file_, tdef.u32(kTdefOwnedMapOffset), what_ + ": its page map");
    if (!pages) return std::move(pages).error();
    std::vector<RowLocation> rows;
    std::unordered_set<std::uint32_t> moved_rows;  // pg_rows of the bodies of overflow rows
    for (const std::uint32_t number : *pages) {
      const ByteView page = file_.page(number);
      if (Status owned = check_owner(page, number); !owned) return std::move(owned).error();
      Result<SlotTable> slots = SlotTable::of(file_, page, number);
      if (!slots) return std::move(slots).error();
      for (std::uint16_t slot = 0; slot < slots->count(); ++slot) {
        Result<RowLocation> row = slots->location(file_, slot);
        if (!row) return std::move(row).error();
        const std::uint16_t entry = slots->entry(slot);
        if ((entry & kRowFlagDeleted) != 0) continue;
        if ((entry & kRowFlagOverflow) != 0) {
          row = follow_overflow(file_, *row, page_, what_, moved_rows);
          if (!row) return std::move(row).error();
        }
        if (row->begin != row->end) rows.push_back(*row);
      }
    }
    const std::uint32_t counted = tdef.u32(kTdefRowCountOffset);
    if (rows.size() != counted) {
      return damaged(file_, what_ + " (page " + std::to_string(page_) + ") counts " +
                                std::to_string(counted) + " rows, but its data pages hold " +
                                std::to_string(rows.size()));
    }
    return rows;
  }

 private:
  // Each column has a null-mask bit of its own and each variable column a slot of its own: a
  // damaged entry would otherwise read another column's value. `columns` are in number order.
  Status check_places(const std::vector<ColumnInfo>& columns) const {
    const auto same_number = std::adjacent_find(
        columns.begin(), columns.end(),
        [](const ColumnInfo& a, const ColumnInfo& b) { return a.number == b.number; });
    if (same_number != columns.end()) {
      return damaged(
          file_, what_ + " gives two columns the number " + std::to_string(same_number->number));
    }
    std::vector<std::uint16_t> slots;
    for (const ColumnInfo& column : columns) {
      if (!column.is_fixed()) slots.push_back(column.variable_index);
    }
    std::sort(slots.begin(), slots.end());
    const auto same_slot = std::adjacent_find(slots.begin(), slots.end());
    if (same_slot != slots.end()) {
      return damaged(file_,
                     what_ + " gives two columns the variable slot " + std::to_string(*same_slot));
    }
    return Done{};
  }

  Status check_owner(ByteView page, std::uint32_t number) const {
    const auto listed = [&] {
      return "page " + std::to_string(number) + ", in the page map of table " + to_utf8(name_) +
             ", ";
    };
    if (page.u8(0) != kPageTypeData) {
      return damaged(file_, listed() + "is a " + page_kind(page.u8(0)) + ", not a data page");
    }
    const std::uint32_t owner = page.u32(kDataPageOwnerOffset);
    if (owner == kLongValuePageOwner) {
      return damaged(file_, listed() + "is a long-value page, not a data page of the table");
    }
    if (owner != page_) {
      return damaged(file_, listed() + "belongs to the table defined on page " +
                                std::to_string(owner) + ", not to this one (page " +
                                std::to_string(page_) + ")");
    }
    return Done{};
  }

  const PageFile& file_;
  std::u16string_view name_;
  std::uint32_t page_;
  std::string what_;
};

}  // namespace

// ---- the table ----------------------------------------------------------------------------------

Result<Table> Table::load(std::shared_ptr<const PageFile> file, std::u16string name,
                          std::uint32_t definition_page) {
  const DefinitionReader reader(*file, name, definition_page);
  Result<std::vector<std::uint8_t>> definition = reader.assemble();
  if (!definition) return std::move(definition).error();
  const ByteView tdef(*definition);
  std::size_t names_end = 0;
  Result<std::vector<ColumnInfo>> columns = reader.columns(tdef, names_end);
  if (!columns) return std::move(columns).error();
  Result<LongValuePages> long_value_pages = reader.long_value_pages(tdef, names_end);
  if (!long_value_pages) return std::move(long_value_pages).error();
  Result<std::vector<RowLocation>> rows = reader.rows(tdef);
  if (!rows) return std::move(rows).error();
  Table table(std::move(file), std::move(name));
  table.has_variable_columns_ = tdef.u16(kTdefVariableColumnsOffset) != 0;
  table.columns_ = std::move(*columns);
  table.long_value_pages_ = std::move(*long_value_pages);
  table.rows_ = std::move(*rows);
  if (Status claimed = table.claim_long_values(); !claimed) return std::move(claimed).error();
  return table;
}

Status Table::claim_long_values() const {
  std::vector<const ColumnInfo*> long_columns;
  for (const ColumnInfo& column : columns_) {
    if (column.is_long_value()) long_columns.push_back(&column);
  }
  if (long_columns.empty()) return Done{};
  // Rows [begin, end); `stop` tells whether the result no longer counts.
  const auto claim_rows = [&](LongValueClaims& claims, std::size_t begin, std::size_t end,
                              const auto& stop) -> Status {
    for (std::size_t index = begin; index < end && !stop(); ++index) {
      Result<TableRow> values = row(index);
      if (!values) return std::move(values).error();
      for (const ColumnInfo* column : long_columns) {
        const FieldBytes field = values->layout_.field(*column);
        if (field.is_outside_its_row()) {
          return values->damaged_value(*column, "the value lies outside its row");
        }
        if (field.is_null()) continue;
        Status claimed = claims.claim(*file_, values->long_value_slot(*column, field.bytes()));
        if (!claimed) return claimed;
      }
    }
    return Done{};
  };
#ifndef VELKARO_BYTES_ONLY
  // A large table in parts on threads of their own, claiming into one set; every part stops at
  // the first damage any of them finds, and the table is claimed once more in table order, so
  // that the damage reported is the first, as one pass finds it.
  const std::size_t parts = piece_count(rows_.size(), kMinRowsPerClaimingPart, kMaxClaimingParts);
  if (parts > 1) {
    LongValueClaims claims(*file_);
    std::atomic<bool> damage_found = false;
    const Status claimed = run_pieces(parts, [&](std::size_t part, const PiecesProgress&) {
      Status done = claim_rows(claims, rows_.size() * part / parts,
                               rows_.size() * (part + 1) / parts,
                               [&] { return damage_found.load(std::memory_order_relaxed); });
      if (!done) damage_found = true;
      return done;
    });
    if (claimed) return Done{};
  }
#endif
  LongValueClaims claims(*file_);
  return claim_rows(claims, 0, rows_.size(), [] { return false; });
}

const ColumnInfo* Table::find_column(std::u16string_view name) const noexcept {
  for (const ColumnInfo& column : columns_) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

Result<TableRow> Table::row(std::size_t index) const {
  const std::optional<RowLayout> layout =
      RowLayout::of(row_bytes(*file_, rows_[index]), has_variable_columns_);
  if (!layout) {
    return damaged(*file_, "table " + to_utf8(name_) + ", row " + std::to_string(index + 1) +
                               ": the row's layout is broken");
  }
  return TableRow(*this, index, *layout);
}

Result<bool> Table::append_text(std::size_t row, const ColumnInfo& column,
                                std::u16string& out) const {
  Result<TableRow> values = this->row(row);
  if (!values) return std::move(values).error();
  return values->append_text(column, out);
}

Result<std::optional<std::size_t>> Table::stored_size(std::size_t row,
                                                      const ColumnInfo& column) const {
  Result<TableRow> values = this->row(row);
  if (!values) return std::move(values).error();
  return values->stored_size(column);
}

Result<std::optional<std::u16string>> Table::text(std::size_t row, const ColumnInfo& column) const {
  std::u16string out;
  Result<bool> present = append_text(row, column, out);
  if (!present) return std::move(present).error();
  if (!*present) return std::optional<std::u16string>();
  return std::optional<std::u16string>(std::move(out));
}

// ---- a row's values -----------------------------------------------------------------------------

Error TableRow::damaged_value(const ColumnInfo& column, const std::string& what) const {
  return damaged(table_->pages(), describe(place(*table_, index_, column)) + ": " + what);
}

Result<std::optional<ByteView>> TableRow::bytes(const ColumnInfo& column,
                                                std::vector<std::uint8_t>& scratch) const {
  const FieldBytes field = layout_.field(column);
  if (field.is_outside_its_row()) return damaged_value(column, "the value lies outside its row");
  if (field.is_null()) return std::optional<ByteView>();
  if (!column.is_long_value()) return std::optional<ByteView>(field.bytes());
  Result<ByteView> value =
      long_value(table_->pages(), long_value_slot(column, field.bytes()), scratch);
  if (!value) return std::move(value).error();
  return std::optional<ByteView>(*value);
}

LongValueSlot TableRow::long_value_slot(const ColumnInfo& column, ByteView slot) const {
  return {slot, table_->long_value_pages(), column.number, place(*table_, index_, column)};
}

Result<bool> TableRow::append_text(const ColumnInfo& column, std::u16string& out) const {
  std::vector<std::uint8_t> scratch;
  Result<std::optional<ByteView>> stored = bytes(column, scratch);
  if (!stored) return std::move(stored).error();
  return append_text(column, *stored, out);
}

Result<bool> TableRow::append_text(const ColumnInfo& column, std::optional<ByteView> stored,
                                   std::u16string& out) const {
  if (!stored) return false;
  if (!append_text_units(*stored, out)) {
    return damaged_value(column, "the text has an odd number of bytes");
  }
  return true;
}

Result<std::optional<std::size_t>> TableRow::stored_size(const ColumnInfo& column) const {
  const FieldBytes field = layout_.field(column);
  if (field.is_outside_its_row()) return damaged_value(column, "the value lies outside its row");
  if (field.is_null()) return std::optional<std::size_t>();
  if (!column.is_long_value()) return std::optional<std::size_t>(field.bytes().size());
  Result<std::size_t> length =
      long_value_length(table_->pages(), field.bytes(), place(*table_, index_, column));
  if (!length) return std::move(length).error();
  return std::optional<std::size_t>(*length);
}

}  // namespace velkaro::jet
