// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/utf8.h"
#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/header.h"
#include "base/replacing_file.h"

// Page plan of a new file:
//   0 header, 1 global usage map, 2 catalog definition, 3 usage maps of both tables,
//   4 catalog rows, 5 user table definition, then the user table's data pages and long-value
//   pages as they fill, and last the bitmap pages of a reference usage map when the table's
//   data pages reach beyond what an inline map covers.

namespace velkaro::jet {

namespace {

constexpr std::uint32_t kMapPage = 3;
constexpr std::uint32_t kCatalogDataPage = 4;
constexpr std::uint32_t kTableDefinitionPage = 5;
constexpr std::uint32_t kFirstAllocatedPage = 6;

// Rows of the usage-map page (kMapPage).
constexpr std::uint8_t kCatalogOwnedMapRow = 0;
constexpr std::uint8_t kCatalogFreeMapRow = 1;
constexpr std::uint8_t kTableOwnedMapRow = 2;
constexpr std::uint8_t kTableFreeMapRow = 3;

// Catalog object ids.
constexpr std::uint32_t kTablesContainerId = 0x0F000001;
constexpr std::uint32_t kTablesContainerParentId = 0x0F000000;

using Bytes = std::vector<std::uint8_t>;

// ---- little-endian appends ------------------------------------------------------------------

void append_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append_u32(Bytes& out, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_utf16le(Bytes& out, std::u16string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  std::uint8_t* bytes = out.data() + at;
  for (const char16_t unit : text) {
    *bytes++ = static_cast<std::uint8_t>(unit);
    *bytes++ = static_cast<std::uint8_t>(unit >> 8);
  }
}

// A row pointer: page number in the upper three bytes, row number in the low byte.
constexpr std::uint32_t page_row(std::uint32_t page, std::uint8_t row) {
  return (page << 8) | row;
}

// ---- text -----------------------------------------------------------------------------------

// Text of a column that allows compression is kept in the compressed form when it qualifies:
// 3 to 1024 characters, all in U+0001...U+00FF. Then it is the marker FF FE and one byte per
// character; everything else is plain UTF-16LE.
bool is_compressible(std::u16string_view text) {
  if (text.size() < kMinCompressedLength || text.size() > kMaxCompressedLength) return false;
  for (const char16_t unit : text) {
    if (unit == 0 || unit > 0xFF) return false;
  }
  return true;
}

void append_text(Bytes& out, std::u16string_view text) {
  if (is_compressible(text)) {
    out.insert(out.end(), kCompressedTextMarker.begin(), kCompressedTextMarker.end());
    const std::size_t at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char16_t unit) { return static_cast<std::uint8_t>(unit); });
  } else {
    append_utf16le(out, text);
  }
}

// ---- table definitions ----------------------------------------------------------------------

struct PlacedColumn {
  std::u16string_view name;
  std::uint8_t type;
  std::uint16_t length;        // bytes of a fixed column, maximum bytes of a TEXT, 0 for long values
  std::uint16_t fixed_offset;  // position in the fixed area (fixed columns)
  std::uint16_t var_index;     // slot in the variable-offset table (variable columns)
  bool fixed;
  bool compressed_text;        // Unicode compression allowed
};

bool is_text_type(std::uint8_t type) { return type == kColumnTypeText || type == kColumnTypeMemo; }

Result<Bytes> table_definition_page(std::uint8_t table_type, std::span<const PlacedColumn> columns,
                                    std::uint32_t row_count, std::uint32_t owned_map,
                                    std::uint32_t free_map) {
  Bytes tdef(kTdefColumnsOffset, 0);
  tdef[0] = kPageTypeTableDefinition;
  tdef[1] = kPageMarker;
  put_u32(tdef, kTdefRowCountOffset, row_count);
  put_u32(tdef, kTdefUnknownConstantOffset, kTdefUnknownConstant);
  tdef[kTdefAutoNumberFlagOffset] = 0x01;
  tdef[kTdefTableTypeOffset] = table_type;
  const auto variable_count = static_cast<std::uint16_t>(
      std::count_if(columns.begin(), columns.end(), [](const PlacedColumn& c) { return !c.fixed; }));
  const auto column_count = static_cast<std::uint16_t>(columns.size());
  put_u16(tdef, kTdefMaxColumnsOffset, column_count);
  put_u16(tdef, kTdefVariableColumnsOffset, variable_count);
  put_u16(tdef, kTdefColumnCountOffset, column_count);
  put_u32(tdef, kTdefOwnedMapOffset, owned_map);
  put_u32(tdef, kTdefFreeMapOffset, free_map);

  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PlacedColumn& column = columns[i];
    std::array<std::uint8_t, kColumnEntrySize> entry{};
    const auto number = static_cast<std::uint16_t>(i);
    entry[kColumnTypeOffset] = column.type;
    put_u32(entry, kColumnUnknownConstantOffset, kTdefUnknownConstant);
    put_u16(entry, kColumnNumberOffset, number);
    put_u16(entry, kColumnVariableIndexOffset, column.var_index);
    put_u16(entry, kColumnNumberAgainOffset, number);
    if (is_text_type(column.type)) put_u16(entry, kColumnSortOrderOffset, kSortOrderGeneral);
    entry[kColumnFlagsOffset] =
        column.fixed ? kColumnFlagFixed | kColumnFlagNullable : kColumnFlagNullable;
    entry[kColumnExtraFlagsOffset] = column.compressed_text ? kColumnExtraFlagCompressed : 0;
    put_u16(entry, kColumnFixedOffsetOffset, column.fixed_offset);
    put_u16(entry, kColumnLengthOffset, column.length);
    tdef.insert(tdef.end(), entry.begin(), entry.end());
  }
  for (const PlacedColumn& column : columns) {
    append_u16(tdef, static_cast<std::uint16_t>(column.name.size() * 2));
    append_utf16le(tdef, column.name);
  }
  append_u16(tdef, kTdefListEnd);  // no indexes, no long-value usage maps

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

// ---- rows -----------------------------------------------------------------------------------

// Builds one row: column count, fixed area, variable data, end-of-data offset, slot offsets in
// reverse, slot count, null mask (bit set = value present).
class RowBuilder {
 public:
  RowBuilder(std::size_t column_count, std::size_t fixed_size, std::size_t variable_count)
      : column_count_(column_count), fixed_size_(fixed_size), variable_count_(variable_count) {}

  // Starts a new row; all values Null until marked present.
  void begin() {
    bytes_.assign(kRowDataOffset + fixed_size_, 0);
    put_u16(bytes_, 0, static_cast<std::uint16_t>(column_count_));
    slot_offsets_.clear();
    present_.assign((column_count_ + 7) / 8, 0);
  }
  std::span<std::uint8_t> fixed_area() {
    return std::span(bytes_).subspan(kRowDataOffset, fixed_size_);
  }
  // Opens the next variable slot; what is appended to the returned row bytes until the next
  // call belongs to it.
  Bytes& next_slot() {
    slot_offsets_.push_back(static_cast<std::uint16_t>(bytes_.size()));
    return bytes_;
  }
  void set_present(std::size_t column_number) {
    present_[column_number / 8] |= static_cast<std::uint8_t>(1u << (column_number % 8));
  }

  const Bytes& finish() {
    if (variable_count_ != 0) {
      const auto end_of_data = static_cast<std::uint16_t>(bytes_.size());
      append_u16(bytes_, end_of_data);
      for (std::size_t i = slot_offsets_.size(); i-- > 0;) append_u16(bytes_, slot_offsets_[i]);
      append_u16(bytes_, static_cast<std::uint16_t>(variable_count_));
    }
    bytes_.insert(bytes_.end(), present_.begin(), present_.end());
    return bytes_;
  }

  // The bytes a row takes beyond its values.
  std::size_t overhead() const {
    return kRowDataOffset + fixed_size_ + (variable_count_ != 0 ? 4 + 2 * variable_count_ : 0) +
           (column_count_ + 7) / 8;
  }

 private:
  std::size_t column_count_;
  std::size_t fixed_size_;
  std::size_t variable_count_;
  Bytes bytes_;
  std::vector<std::uint16_t> slot_offsets_;
  Bytes present_;
};

// ---- pages ----------------------------------------------------------------------------------

// Where the finished pages go, each once, in no particular order.
using PageOut = std::function<Status(std::uint32_t number, std::span<const std::uint8_t> page)>;

// Hands out page numbers in order, up to the 2 GiB that a file can hold.
class PageNumbers {
 public:
  std::uint32_t count() const { return count_; }

  Result<std::uint32_t> allocate() {
    if (count_ >= kMaxPageCount) {
      return Error{ErrorCode::InvalidInput,
                   "the database would grow beyond the 2 GiB that a Jet 4 file can hold"};
    }
    return count_++;
  }

 private:
  std::uint32_t count_ = kFirstAllocatedPage;
};

// A data page filled with rows from its end downward, slot 0 nearest the end.
class RowPage {
 public:
  RowPage(std::uint32_t number, std::uint32_t owner) : number_(number) {
    page_[0] = kPageTypeData;
    page_[1] = kPageMarker;
    put_u32(page_, kDataPageOwnerOffset, owner);
  }

  bool fits(std::size_t row_length) const {
    return rows_ < kMaxRowsPerPage &&
           kDataPageRowOffsetsOffset + 2 * (rows_ + 1) + row_length <= end_;
  }
  std::uint32_t add(std::span<const std::uint8_t> row) {
    end_ -= row.size();
    std::memcpy(page_.data() + end_, row.data(), row.size());
    put_u16(page_, kDataPageRowOffsetsOffset + 2 * rows_, static_cast<std::uint16_t>(end_));
    return page_row(number_, static_cast<std::uint8_t>(rows_++));
  }
  Status write_to(const PageOut& out) {
    put_u16(page_, kDataPageRowCountOffset, static_cast<std::uint16_t>(rows_));
    put_u16(page_, kPageFreeSpaceOffset,
            static_cast<std::uint16_t>(end_ - kDataPageRowOffsetsOffset - 2 * rows_));
    return out(number_, page_);
  }

 private:
  std::uint32_t number_;
  std::size_t rows_ = 0;
  std::size_t end_ = kPageSize;  // where the last row added begins
  std::array<std::uint8_t, kPageSize> page_{};
};

// Places rows on a run of pages with one owner, opening a new page when the current one is full
// and handing the full one to `out`.
class PageFiller {
 public:
  PageFiller(PageNumbers& numbers, const PageOut& out, std::uint32_t owner)
      : numbers_(numbers), out_(out), owner_(owner) {}

  Result<std::uint32_t> add(std::span<const std::uint8_t> row) {
    if (!current_ || !current_->fits(row.size())) {
      if (Status flushed = flush(); !flushed) return std::move(flushed).error();
      auto page = numbers_.allocate();
      if (!page) return std::move(page).error();
      current_.emplace(*page, owner_);
      pages_.push_back(*page);
    }
    return current_->add(row);
  }
  Status flush() {
    if (!current_) return Done{};
    Status written = current_->write_to(out_);
    current_.reset();
    return written;
  }
  const std::vector<std::uint32_t>& pages() const { return pages_; }

 private:
  PageNumbers& numbers_;
  const PageOut& out_;
  std::uint32_t owner_;
  std::optional<RowPage> current_;
  std::vector<std::uint32_t> pages_;
};

// Appends the slot of a memo to `slot`: a 12-byte header (length, kind, pointer), followed by
// the value itself when it is short and `allow_inline`; longer values go to long-value rows.
Status append_memo(Bytes& slot, std::span<const std::uint8_t> value, PageFiller& long_values,
                   bool allow_inline) {
  const std::size_t header = slot.size();
  append_u32(slot, static_cast<std::uint32_t>(value.size()));  // the top byte becomes the kind
  append_u32(slot, 0);                                          // pointer to the first row
  append_u32(slot, 0);
  if (value.empty() || (allow_inline && value.size() <= kMaxInlineMemoLength)) {
    slot[header + kMemoKindOffset] = kMemoInline;
    slot.insert(slot.end(), value.begin(), value.end());
    return Done{};
  }
  std::uint32_t first = 0;
  if (value.size() <= kMaxSingleLongValueLength) {
    slot[header + kMemoKindOffset] = kMemoSingleRow;
    auto row = long_values.add(value);
    if (!row) return std::move(row).error();
    first = *row;
  } else {
    slot[header + kMemoKindOffset] = kMemoChained;
    // Pieces are placed last first, so that each one can point to the one after it.
    const std::size_t pieces = (value.size() + kChainedPieceLength - 1) / kChainedPieceLength;
    Bytes row;
    for (std::size_t piece = pieces; piece-- > 0;) {
      const std::span<const std::uint8_t> part = value.subspan(
          piece * kChainedPieceLength,
          std::min(kChainedPieceLength, value.size() - piece * kChainedPieceLength));
      row.clear();
      append_u32(row, first);
      row.insert(row.end(), part.begin(), part.end());
      auto placed = long_values.add(row);
      if (!placed) return std::move(placed).error();
      first = *placed;
    }
  }
  put_u32(slot, header + kMemoPointerOffset, first);
  return Done{};
}

// ---- usage maps -----------------------------------------------------------------------------

constexpr std::size_t kInlineMapPages = kUsageMapBitmapSize * 8;

// An inline map from page 0, with the bits of `pages` set (all below kInlineMapPages).
Bytes inline_map(std::span<const std::uint32_t> pages) {
  Bytes map(kUsageMapRowSize, 0);
  map[0] = kUsageMapInline;
  for (const std::uint32_t page : pages) {
    map[kUsageMapBitmapOffset + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
  }
  return map;
}

// A reference map: one bitmap page for each stretch of kBitmapPagePages pages that holds one of
// `pages` (ascending). The bitmap pages are added to the end of the file.
Result<Bytes> reference_map(std::span<const std::uint32_t> pages, PageNumbers& numbers,
                            const PageOut& out) {
  Bytes map(kUsageMapRowSize, 0);
  map[0] = kUsageMapReference;
  std::array<std::uint8_t, kPageSize> bitmap{};
  for (std::size_t first = 0; first < pages.size();) {
    const std::size_t slot = pages[first] / kBitmapPagePages;
    auto allocated = numbers.allocate();
    if (!allocated) return std::move(allocated).error();
    put_u32(map, 1 + 4 * slot, *allocated);  // after the type byte, 4 bytes a slot
    bitmap.fill(0);
    bitmap[0] = kPageTypeUsageBitmap;
    bitmap[1] = kPageMarker;
    for (; first < pages.size() && pages[first] / kBitmapPagePages == slot; ++first) {
      const std::uint32_t bit = pages[first] % kBitmapPagePages;
      bitmap[kBitmapPageDataOffset + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    if (Status written = out(*allocated, bitmap); !written) return std::move(written).error();
  }
  return map;
}

// ---- validation -----------------------------------------------------------------------------

bool starts_with_byte_order_mark(std::u16string_view text) {
  return !text.empty() && text.front() == kByteOrderMark;
}

char16_t ascii_lower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

std::u16string ascii_lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered) unit = ascii_lower(unit);
  return lowered;
}

Status check_name(std::u16string_view name, std::string_view what) {
  if (name.empty()) return Error{ErrorCode::InvalidInput, std::string(what) + " name is empty"};
  if (name.size() > kMaxNameLength) {
    return Error{ErrorCode::InvalidInput, std::string(what) + " name " + to_utf8(name) + " has " +
                                              std::to_string(name.size()) +
                                              " characters; at most " +
                                              std::to_string(kMaxNameLength) + " are allowed"};
  }
  if (starts_with_byte_order_mark(name)) {
    return Error{ErrorCode::InvalidInput,
                 std::string(what) + " name starts with U+FEFF, which cannot be stored"};
  }
  return Done{};
}

Status check_table(const TableLayout& table) {
  if (Status name = check_name(table.name, "the table"); !name) return name;
  if (table.columns.empty() || table.columns.size() > kMaxColumns) {
    return Error{ErrorCode::InvalidInput, "a table has 1 to " + std::to_string(kMaxColumns) +
                                              " columns, not " +
                                              std::to_string(table.columns.size())};
  }
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (Status name = check_name(table.columns[i].name, "a column"); !name) return name;
    for (std::size_t j = 0; j < i; ++j) {
      if (ascii_lowered(table.columns[i].name) == ascii_lowered(table.columns[j].name)) {
        return Error{ErrorCode::InvalidInput,
                     "column name " + to_utf8(table.columns[i].name) + " appears twice"};
      }
    }
  }
  return Done{};
}

Status check_options(const WriteOptions& options) {
  if (options.password.size() > kMaxPasswordLength) {
    return Error{ErrorCode::InvalidInput,
                 "the database password has " + std::to_string(options.password.size()) +
                     " characters; at most " + std::to_string(kMaxPasswordLength) +
                     " are allowed"};
  }
  if (options.password.find(u'\0') != std::u16string::npos) {
    return Error{ErrorCode::InvalidInput, "the database password contains the character U+0000"};
  }
  // The password mask comes from the whole days of the date, so it must be at least one day.
  if (!(options.creation_date >= 1.0 && options.creation_date <= kLastDay)) {
    return Error{ErrorCode::InvalidInput,
                 "the creation date must lie between 1899-12-31 and 9999-12-31"};
  }
  return Done{};
}

// `row` counted from 1.
std::string cell_position(std::uint64_t row, const ColumnLayout& column) {
  return "row " + std::to_string(row) + ", column " + to_utf8(column.name) + ": ";
}

// ---- the system catalog ---------------------------------------------------------------------

// Id, ParentId, Name, Type, DateCreate, DateUpdate, Flags, LvProp: the columns every reader
// needs to find a table.
constexpr std::array<PlacedColumn, 8> kCatalogColumns = {{
    {u"Id", kColumnTypeLong, 4, 0, 0, true, false},
    {u"ParentId", kColumnTypeLong, 4, 4, 0, true, false},
    {u"Name", kColumnTypeText, 2 * kMaxTextLength, 0, 0, false, false},
    {u"Type", kColumnTypeInteger, 2, 8, 0, true, false},
    {u"DateCreate", kColumnTypeDateTime, 8, 10, 0, true, false},
    {u"DateUpdate", kColumnTypeDateTime, 8, 18, 0, true, false},
    {u"Flags", kColumnTypeLong, 4, 26, 0, true, false},
    {u"LvProp", kColumnTypeOle, 0, 0, 1, false, false},
}};
constexpr std::size_t kCatalogFixedSize = 30;

struct CatalogObject {
  std::uint32_t id;
  std::uint32_t parent_id;
  std::u16string_view name;
  std::uint16_t type;
  std::uint32_t flags;
};

Bytes catalog_row(RowBuilder& row, const CatalogObject& object, double date) {
  row.begin();
  const std::span<std::uint8_t> fixed = row.fixed_area();
  put_u32(fixed, kCatalogColumns[0].fixed_offset, object.id);
  put_u32(fixed, kCatalogColumns[1].fixed_offset, object.parent_id);
  put_u16(fixed, kCatalogColumns[3].fixed_offset, object.type);
  put_f64(fixed, kCatalogColumns[4].fixed_offset, date);
  put_f64(fixed, kCatalogColumns[5].fixed_offset, date);
  put_u32(fixed, kCatalogColumns[6].fixed_offset, object.flags);
  append_utf16le(row.next_slot(), object.name);  // Name
  row.next_slot();                               // LvProp: Null
  for (const std::size_t present : {0, 1, 2, 3, 4, 5, 6}) row.set_present(present);
  return row.finish();
}

Status write_catalog(const PageOut& out, const TableLayout& table, double date) {
  auto definition = table_definition_page(kTableTypeSystem, kCatalogColumns, 3,
                                          page_row(kMapPage, kCatalogOwnedMapRow),
                                          page_row(kMapPage, kCatalogFreeMapRow));
  if (!definition) return std::move(definition).error();
  if (Status written = out(kCatalogDefinitionPage, *definition); !written) return written;

  RowBuilder row(kCatalogColumns.size(), kCatalogFixedSize, 2);
  RowPage rows(kCatalogDataPage, kCatalogDefinitionPage);
  const std::array<CatalogObject, 3> objects = {{
      {kTablesContainerId, kTablesContainerParentId, u"Tables", kCatalogTypeContainer,
       kCatalogFlagSystem},
      {kCatalogDefinitionPage, kTablesContainerId, kCatalogName, kCatalogTypeTable,
       kCatalogFlagSystem},
      {kTableDefinitionPage, kTablesContainerId, table.name, kCatalogTypeTable, 0},
  }};
  for (const CatalogObject& object : objects) rows.add(catalog_row(row, object, date));
  return rows.write_to(out);
}

Status write_usage_maps(const PageOut& out, PageNumbers& numbers,
                        const std::vector<std::uint32_t>& data_pages) {
  const std::uint32_t catalog_page = kCatalogDataPage;
  Bytes owned;
  if (data_pages.empty() || data_pages.back() < kInlineMapPages) {
    owned = inline_map(data_pages);
  } else {
    auto reference = reference_map(data_pages, numbers, out);
    if (!reference) return std::move(reference).error();
    owned = std::move(*reference);
  }
  RowPage maps(kMapPage, 0);
  maps.add(inline_map(std::span(&catalog_page, 1)));  // kCatalogOwnedMapRow
  maps.add(inline_map({}));                            // kCatalogFreeMapRow
  maps.add(owned);                                     // kTableOwnedMapRow
  maps.add(inline_map({}));                            // kTableFreeMapRow
  if (Status written = maps.write_to(out); !written) return written;

  // The global map marks free pages: those from the end of the file on.
  std::vector<std::uint32_t> free_pages;
  for (std::uint32_t page = numbers.count(); page < kInlineMapPages; ++page) {
    free_pages.push_back(page);
  }
  RowPage global(kGlobalUsageMapPage, 0);
  global.add(inline_map(free_pages));
  global.add(Bytes(kUsageMapRowSize, 0));
  return global.write_to(out);
}

// ---- the user table -------------------------------------------------------------------------

std::vector<PlacedColumn> table_columns(const TableLayout& table) {
  std::vector<PlacedColumn> columns;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const bool text = table.columns[i].type == ColumnType::Text;
    columns.push_back({table.columns[i].name, text ? kColumnTypeText : kColumnTypeMemo,
                       static_cast<std::uint16_t>(text ? 2 * kMaxTextLength : 0), 0,
                       static_cast<std::uint16_t>(i), false, true});
  }
  return columns;
}

// Writes a database as its rows come: each row goes to the data page being filled and its long
// values to the long-value page being filled; a page goes out as soon as it is full. What is
// held: those two pages and the numbers of the table's data pages, for its usage map.
class DatabaseWriter {
 public:
  // Checks the table and the options before anything is written.
  static Result<std::unique_ptr<DatabaseWriter>> start(const TableLayout& table,
                                                       const WriteOptions& options, PageOut out) {
    if (Status valid = check_table(table); !valid) return std::move(valid).error();
    if (Status valid = check_options(options); !valid) return std::move(valid).error();
    auto definition = table_definition_page(kTableTypeUser, table_columns(table), 0,
                                            page_row(kMapPage, kTableOwnedMapRow),
                                            page_row(kMapPage, kTableFreeMapRow));
    if (!definition) return std::move(definition).error();
    return std::unique_ptr<DatabaseWriter>(
        new DatabaseWriter(table, options, std::move(*definition), std::move(out)));
  }

  Status add_row(std::span<const Cell> cells) {
    const std::size_t column_count = table_.columns.size();
    const std::uint64_t number = row_count_ + 1;
    if (cells.size() != column_count) {
      return Error{ErrorCode::InvalidInput, "row " + std::to_string(number) + " has " +
                                                std::to_string(cells.size()) +
                                                " cells; the table has " +
                                                std::to_string(column_count) + " columns"};
    }
    row_.begin();
    for (std::size_t c = 0; c < column_count; ++c) {
      const ColumnLayout& column = table_.columns[c];
      const Cell& cell = cells[c];
      if (Status fits = check_cell(column, cell); !fits) {
        return Error{ErrorCode::InvalidInput, cell_position(number, column) + fits.error().message};
      }
      Bytes& slot = row_.next_slot();
      if (!cell) continue;
      row_.set_present(c);
      if (column.type == ColumnType::Text) {
        append_text(slot, *cell);
        continue;
      }
      value_.clear();
      append_text(value_, *cell);
      if (Status memo = append_memo(slot, value_, long_value_pages_, inline_memos_); !memo) {
        return row_error(number, std::move(memo).error());
      }
    }
    const Bytes& bytes = row_.finish();
    if (bytes.size() > kMaxRowSize) {
      return Error{ErrorCode::InvalidInput,
                   "row " + std::to_string(number) + " needs " + std::to_string(bytes.size()) +
                       " bytes; a Jet 4 row holds at most " + std::to_string(kMaxRowSize) +
                       " (make long columns MEMO)"};
    }
    auto placed = data_pages_.add(bytes);
    if (!placed) return row_error(number, std::move(placed).error());
    ++row_count_;
    return Done{};
  }

  // Writes the last pages, then the usage maps, the catalog, the table's definition and the
  // header, which need the page and row counts.
  Status finish() {
    if (Status flushed = data_pages_.flush(); !flushed) return flushed;
    if (Status flushed = long_value_pages_.flush(); !flushed) return flushed;
    if (Status maps = write_usage_maps(out_, numbers_, data_pages_.pages()); !maps) return maps;
    if (Status catalog = write_catalog(out_, table_, options_.creation_date); !catalog) {
      return catalog;
    }
    put_u32(definition_, kTdefRowCountOffset, static_cast<std::uint32_t>(row_count_));
    if (Status written = out_(kTableDefinitionPage, definition_); !written) return written;
    const HeaderFields header{0, options_.password, options_.creation_date, kDefaultCodePage};
    return out_(kHeaderPage, encode_header_page(header));
  }

  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

 private:
  DatabaseWriter(const TableLayout& table, const WriteOptions& options, Bytes definition,
                 PageOut out)
      : table_(table),
        options_(options),
        definition_(std::move(definition)),
        out_(std::move(out)),
        row_(table.columns.size(), 0, table.columns.size()),
        inline_memos_(memos_fit_inline(table, row_)),
        data_pages_(numbers_, out_, kTableDefinitionPage),
        long_value_pages_(numbers_, out_, kLongValuePageOwner) {}

  // Short memos are kept in the row unless a row of long values could then outgrow its limit.
  static bool memos_fit_inline(const TableLayout& table, const RowBuilder& row) {
    std::size_t longest_row = row.overhead();
    for (const ColumnLayout& column : table.columns) {
      longest_row += column.type == ColumnType::Text ? 2 * kMaxTextLength
                                                     : kMemoHeaderSize + kMaxInlineMemoLength;
    }
    return longest_row <= kMaxRowSize;
  }

  // A failure to place row `number`: the 2 GiB limit, or the output's.
  static Error row_error(std::uint64_t number, Error error) {
    if (error.code == ErrorCode::InvalidInput) {
      error.message = "row " + std::to_string(number) + ": " + error.message;
    }
    return error;
  }

  const TableLayout& table_;
  const WriteOptions& options_;
  Bytes definition_;  // the user table's definition page, its row count set at the end
  PageOut out_;
  PageNumbers numbers_;
  RowBuilder row_;
  bool inline_memos_;
  PageFiller data_pages_;
  PageFiller long_value_pages_;
  Bytes value_;  // the stored form of a memo
  std::uint64_t row_count_ = 0;
};

// Gives the rows of `rows` to `add`.
RowSource rows_in_memory(const std::vector<std::vector<Cell>>& rows) {
  return [&rows](const AddRow& add) -> Status {
    for (const std::vector<Cell>& row : rows) {
      if (Status added = add(row); !added) return added;
    }
    return Done{};
  };
}

// `error` with `prefix` in front when it is the writer's own (InvalidInput); a failure to
// write names the file already.
Error named(const std::string& prefix, Error error) {
  if (error.code == ErrorCode::InvalidInput) error.message = prefix + error.message;
  return error;
}

// Runs `rows` through `writer` and finishes the file. The writer's errors begin with `prefix`;
// those of `rows` pass as they are.
Status write_rows(DatabaseWriter& writer, const RowSource& rows, const std::string& prefix) {
  std::optional<Error> failure;  // the writer's, whatever `rows` makes of it
  const Status given = rows([&](std::span<const Cell> row) -> Status {
    if (failure) return *failure;  // nothing more is written after a failure
    Status added = writer.add_row(row);
    if (!added) failure = named(prefix, added.error());
    return added;
  });
  if (failure) return std::move(*failure);
  if (!given) return given;
  if (Status finished = writer.finish(); !finished) return named(prefix, finished.error());
  return Done{};
}

}  // namespace

Status check_cell(const ColumnLayout& column, const Cell& cell) {
  if (!cell) return Done{};
  if (starts_with_byte_order_mark(*cell)) {
    return Error{ErrorCode::InvalidInput,
                 "the text starts with U+FEFF (a byte-order mark), which a Jet 4 file cannot "
                 "store: its bytes would read back as compressed text"};
  }
  const std::size_t limit =
      column.type == ColumnType::Text ? kMaxTextLength : kMaxLongValueLength / 2;
  if (cell->size() > limit) {
    return Error{ErrorCode::InvalidInput,
                 "a text of " + std::to_string(cell->size()) + " characters; a " +
                     (column.type == ColumnType::Text ? "TEXT" : "MEMO") + " field holds at most " +
                     std::to_string(limit)};
  }
  return Done{};
}

Result<std::vector<std::uint8_t>> write_database(const TableLayout& table,
                                                 const std::vector<std::vector<Cell>>& rows,
                                                 const WriteOptions& options) {
  std::vector<std::uint8_t> file;
  auto writer = DatabaseWriter::start(
      table, options, [&file](std::uint32_t number, std::span<const std::uint8_t> page) {
        const std::size_t at = std::size_t{number} * kPageSize;
        if (file.size() < at + kPageSize) file.resize(at + kPageSize, 0);
        std::memcpy(file.data() + at, page.data(), kPageSize);
        return Status(Done{});
      });
  if (!writer) return std::move(writer).error();
  if (Status written = write_rows(**writer, rows_in_memory(rows), ""); !written) {
    return std::move(written).error();
  }
  return file;
}

Status stream_database_file(const std::filesystem::path& file, const TableLayout& table,
                            const RowSource& rows, const WriteOptions& options) {
  const std::string prefix = file.string() + ": ";
  // The first pass writes nothing: it checks every row and finds the file's size.
  auto check = DatabaseWriter::start(
      table, options, [](std::uint32_t, std::span<const std::uint8_t>) { return Status(Done{}); });
  if (!check) return named(prefix, std::move(check).error());
  // Made before the rows are read, so that an output that will not do is refused at once.
  auto out = ReplacingFile::create(file);
  if (!out) return std::move(out).error();
  if (Status checked = write_rows(**check, rows, prefix); !checked) return checked;

  auto write = DatabaseWriter::start(
      table, options, [&out](std::uint32_t number, std::span<const std::uint8_t> page) {
        return out->write_at(std::uint64_t{number} * kPageSize, page);
      });
  if (!write) return named(prefix, std::move(write).error());
  if (Status written = write_rows(**write, rows, prefix); !written) return written;
  return out->commit();
}

Status write_database_file(const std::filesystem::path& file, const TableLayout& table,
                           const std::vector<std::vector<Cell>>& rows,
                           const WriteOptions& options) {
  return stream_database_file(file, table, rows_in_memory(rows), options);
}

}  // namespace velkaro::jet
