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
#include "jet/table_definition.h"
#include "jet/usage_map.h"
#include "jet/values.h"

namespace velkaro::jet {

namespace {

constexpr std::size_t kMaxDefinitionPages = 64;
#ifndef VELKARO_BYTES_ONLY
// A table of more rows than this has its long values claimed in parts, on threads of their own.
constexpr std::size_t kMinRowsPerClaimingPart = 20'000;
constexpr std::size_t kMaxClaimingParts = 4;
#endif

ValuePlace place(const Table& table, std::size_t row, const ColumnDefinition& column) {
  return {table.name(), row, column.name};
}

// The pages a usage map (the row `map_pointer` names) lists, in increasing order, each once;
// `what` names the map.
Result<std::vector<std::uint32_t>> usage_map_pages(const PageFile& file, std::uint32_t map_pointer,
                                                   const std::string& what) {
  Result<RowLocation> location = pointed_row(file, map_pointer, [&] { return what; });
  if (!location) return std::move(location).error();
  Checked<ByteView> row = row_bytes(file, *location);
  if (!row) return damaged(file, what, row.error());
  Result<UsageMap> map = UsageMap::read(*row);
  if (!map) return damaged(file, what + " " + map.error().message);
  return map->pages(file, what);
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
      Result<FixedBytes<kPageSize>> page =
          page_of_type(file_, number, kPageTypeTableDefinition, [this] { return what_; });
      if (!page) return std::move(page).error();
      const auto bytes = std::span<const std::uint8_t>(page->span())
                             .subspan(buffer.empty() ? 0 : kPageHeaderSize);
      buffer.insert(buffer.end(), bytes.begin(), bytes.end());
      number = page->u32<kTdefNextPageOffset>();
    } while (number != 0);
    return buffer;
  }

  // The definition in `tdef`.
  Result<TableDefinition> definition(ByteView tdef) const {
    Result<TableDefinition> definition = TableDefinition::read(tdef);
    if (!definition) return damaged(file_, what_ + " " + definition.error().message);
    return definition;
  }

  // The pages of each column's own long-value usage map.
  Result<LongValuePages> long_value_pages(const TableDefinition& definition) const {
    LongValuePages pages;
    for (const LongValueMapEntry& map : definition.long_value_maps) {
      Result<std::vector<std::uint32_t>> owned = usage_map_pages(
          file_, map.owned_map,
          what_ + ": the long-value usage map of column " + std::to_string(map.column));
      if (!owned) return std::move(owned).error();
      pages.add_column_map(map.column, std::move(*owned));
    }
    return pages;
  }

  // The rows of every page of the owned-pages map. Each page must be one of this table's data
  // pages and each row is read once; the rows found must be as many as the definition counts.
  // (A page of another table in the map, a page copied into it, a damaged offset table or
  // overflow pointer would otherwise read as a shorter or longer table.)
  Result<std::vector<RowLocation>> rows(const TableDefinition& definition) const {
    Result<std::vector<std::uint32_t>> pages =
        usage_map_pages(file_, definition.owned_map, what_ + ": its page map");
    if (!pages) return std::move(pages).error();
    std::vector<RowLocation> rows;
    std::unordered_set<std::uint32_t> moved_rows;  // pg_rows of the bodies of overflow rows
    for (const std::uint32_t number : *pages) {
      Checked<FixedBytes<kPageSize>> page = file_.page(number);
      if (!page) return damaged(file_, what_ + ": its page map", page.error());
      if (Status owned = check_owner(*page, number); !owned) return std::move(owned).error();
      Result<DataPage> slots = DataPage::read(file_, *page, number);
      if (!slots) return std::move(slots).error();
      for (std::uint16_t slot = 0; slot < slots->count(); ++slot) {
        Result<RowLocation> row = slots->location(file_, slot);
        if (!row) return std::move(row).error();
        const Checked<std::uint16_t> entry = slots->entry(slot);
        if (!entry) return damaged(file_, "page " + std::to_string(number), entry.error());
        if ((*entry & kRowFlagDeleted) != 0) continue;
        if ((*entry & kRowFlagOverflow) != 0) {
          row = follow_overflow(file_, *row, page_, what_, moved_rows);
          if (!row) return std::move(row).error();
        }
        if (row->begin != row->end) rows.push_back(*row);
      }
    }
    if (rows.size() != definition.row_count) {
      return damaged(file_, what_ + " (page " + std::to_string(page_) + ") counts " +
                                std::to_string(definition.row_count) +
                                " rows, but its data pages hold " + std::to_string(rows.size()));
    }
    return rows;
  }

 private:
  Status check_owner(FixedBytes<kPageSize> page, std::uint32_t number) const {
    const auto listed = [&] {
      return "page " + std::to_string(number) + ", in the page map of table " + to_utf8(name_) +
             ", ";
    };
    if (page.u8<0>() != kPageTypeData) {
      return damaged(file_, listed() + "is a " + page_kind(page.u8<0>()) + ", not a data page");
    }
    const std::uint32_t owner = page.u32<kDataPageOwnerOffset>();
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

  // The file is held by reference and the name as a view, so both must outlive the reader.
  const PageFile& file_;
  std::u16string_view name_;
  std::uint32_t page_;
  std::string what_;
};

}  // namespace

// ---- the table ----------------------------------------------------------------------------------

Result<Table> Table::load(std::shared_ptr<const PageFile> file, std::u16string name,
                          std::uint32_t definition_page, LongValueCheck check) {
  const DefinitionReader reader(*file, name, definition_page);
  Result<std::vector<std::uint8_t>> definition = reader.assemble();
  if (!definition) return std::move(definition).error();
  Result<TableDefinition> tdef = reader.definition(ByteView(*definition));
  if (!tdef) return std::move(tdef).error();
  Result<LongValuePages> long_value_pages = reader.long_value_pages(*tdef);
  if (!long_value_pages) return std::move(long_value_pages).error();
  Result<std::vector<RowLocation>> rows = reader.rows(*tdef);
  if (!rows) return std::move(rows).error();
  Table table(std::move(file), std::move(name));
  table.has_variable_columns_ = tdef->variable_columns != 0;
  table.columns_ = std::move(tdef->columns);
  table.long_value_pages_ = std::move(*long_value_pages);
  table.rows_ = std::move(*rows);
  if (check == LongValueCheck::AtLoad) {
    if (Status claimed = table.claim_long_values(); !claimed) return std::move(claimed).error();
  }
  return table;
}

Status Table::claim_long_values() const {
  std::vector<const ColumnDefinition*> long_columns;
  for (const ColumnDefinition& column : columns_) {
    if (column.is_long_value()) long_columns.push_back(&column);
  }
  if (long_columns.empty()) return Done{};
  // Rows [begin, end); `stop` tells whether the result no longer counts.
  const auto claim_rows = [&](LongValueClaims& claims, std::size_t begin, std::size_t end,
                              const auto& stop) -> Status {
    for (std::size_t index = begin; index < end && !stop(); ++index) {
      Result<TableRow> values = row(index);
      if (!values) return std::move(values).error();
      for (const ColumnDefinition* column : long_columns) {
        if (Status claimed = values->claim(*column, claims); !claimed) return claimed;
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

const ColumnDefinition* Table::find_column(std::u16string_view name) const noexcept {
  for (const ColumnDefinition& column : columns_) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

Result<TableRow> Table::row(std::size_t index) const {
  const Checked<ByteView> bytes = row_bytes(*file_, rows_[index]);
  const std::optional<RowLayout> layout =
      bytes ? RowLayout::of(*bytes, has_variable_columns_) : std::nullopt;
  if (!layout) {
    return damaged(*file_, "table " + to_utf8(name_) + ", row " + std::to_string(index + 1) +
                               ": the row's layout is broken");
  }
  return TableRow(*this, index, *layout);
}

Result<bool> Table::append_text(std::size_t row, const ColumnDefinition& column,
                                std::u16string& out) const {
  Result<TableRow> values = this->row(row);
  if (!values) return std::move(values).error();
  return values->append_text(column, out);
}

Result<std::optional<std::size_t>> Table::stored_size(std::size_t row,
                                                      const ColumnDefinition& column) const {
  Result<TableRow> values = this->row(row);
  if (!values) return std::move(values).error();
  return values->stored_size(column);
}

Result<std::optional<std::u16string>> Table::text(std::size_t row,
                                                  const ColumnDefinition& column) const {
  std::u16string out;
  Result<bool> present = append_text(row, column, out);
  if (!present) return std::move(present).error();
  if (!*present) return std::optional<std::u16string>();
  return std::optional<std::u16string>(std::move(out));
}

// ---- a row's values -----------------------------------------------------------------------------

Error TableRow::damaged_value(const ColumnDefinition& column, const std::string& what) const {
  return damaged(table_->pages(), describe(place(*table_, index_, column)) + ": " + what);
}

Result<std::optional<ByteView>> TableRow::bytes(const ColumnDefinition& column,
                                                std::vector<std::uint8_t>& scratch) const {
  return read_bytes(column, scratch, nullptr);
}

Result<std::optional<ByteView>> TableRow::bytes(const ColumnDefinition& column,
                                                std::vector<std::uint8_t>& scratch,
                                                LongValueClaims& claims) const {
  return read_bytes(column, scratch, &claims);
}

Result<std::optional<ByteView>> TableRow::read_bytes(const ColumnDefinition& column,
                                                     std::vector<std::uint8_t>& scratch,
                                                     LongValueClaims* claims) const {
  const FieldBytes field = layout_.field(column);
  if (field.is_outside_its_row()) return damaged_value(column, "the value lies outside its row");
  if (field.is_null()) return std::optional<ByteView>();
  if (!column.is_long_value()) return std::optional<ByteView>(field.bytes());
  const LongValueSlot slot = long_value_slot(column, field.bytes());
  Result<ByteView> value = claims ? claims->read(table_->pages(), slot, scratch)
                                  : long_value(table_->pages(), slot, scratch);
  if (!value) return std::move(value).error();
  return std::optional<ByteView>(*value);
}

Status TableRow::claim(const ColumnDefinition& column, LongValueClaims& claims) const {
  if (!column.is_long_value()) return Done{};
  const FieldBytes field = layout_.field(column);
  if (field.is_outside_its_row()) return damaged_value(column, "the value lies outside its row");
  if (field.is_null()) return Done{};
  return claims.claim(table_->pages(), long_value_slot(column, field.bytes()));
}

LongValueSlot TableRow::long_value_slot(const ColumnDefinition& column, ByteView slot) const {
  return {slot, table_->long_value_pages(), column.number, place(*table_, index_, column)};
}

Result<bool> TableRow::append_text(const ColumnDefinition& column, std::u16string& out) const {
  std::vector<std::uint8_t> scratch;
  Result<std::optional<ByteView>> stored = bytes(column, scratch);
  if (!stored) return std::move(stored).error();
  return append_text(column, *stored, out);
}

Result<bool> TableRow::append_text(const ColumnDefinition& column, std::optional<ByteView> stored,
                                   std::u16string& out) const {
  if (!stored) return false;
  if (!append_text_units(*stored, out)) {
    return damaged_value(column, "the text has an odd number of bytes");
  }
  return true;
}

Result<std::optional<std::size_t>> TableRow::stored_size(const ColumnDefinition& column) const {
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
