/*
 * Builds a whole Jet 4 database holding one user table as a byte image in memory, and can save
 * that image to disk. The spec and options are checked first, then the table definition goes to
 * its reserved page and the rows are encoded one at a time and packed onto pages taken from the
 * end of the image. Memo values too large for their row go to pages of their own, and the row
 * keeps a pointer to them. Usage maps come after the rows, because they need the list of data
 * pages and the final page count. Catalog and header fill pages reserved at the start, so they can
 * be written last. Failures travel back as Result or Status values, and the image is then dropped.
 */
#include "dictionary/jet/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "base/utf8.h"
#include "dictionary/jet/bytes.h"
#include "dictionary/jet/format.h"
#include "dictionary/jet/header.h"
#include "dictionary/jet/replacing_file.h"

// Page plan of a new file:
//   0 header, 1 global usage map, 2 catalog definition, 3 usage maps of both tables,
//   4 catalog rows, 5 user table definition, then the user table's data pages and long-value
//   pages as they fill, and last the bitmap pages of a reference usage map when the table's
//   data pages reach beyond what an inline map covers.

namespace velkaro::jet {

namespace {

// Pages below kFirstAllocatedPage exist from the moment a FileImage is constructed, so pointers to
// them can be written before their contents are. allocate_page hands out page 6 first.
constexpr std::uint32_t kMapPage = 3;
constexpr std::uint32_t kCatalogDataPage = 4;
constexpr std::uint32_t kTableDefinitionPage = 5;
constexpr std::uint32_t kFirstAllocatedPage = 6;

// Rows of the usage-map page (kMapPage).
constexpr std::uint8_t kCatalogOwnedMapRow = 0;
// These numbers are the order in which write_usage_maps adds its rows to the map page. The table
// definitions hold pointers built from them, so a change of order there must be made here too.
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

// Lowest byte first: 0x0F000001 is appended as 01 00 00 0F.
void append_u32(Bytes& out, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_utf16le(Bytes& out, std::u16string_view text) {
  for (const char16_t unit : text) append_u16(out, unit);
}

// A row pointer: page number in the upper three bytes, row number in the low byte.
constexpr std::uint32_t page_row(std::uint32_t page, std::uint8_t row) {
  // page_row(3, 2) gives 0x302. The page number has to stay below 2^24, or its top bits are
  // shifted out.
  return (page << 8) | row;
}

// ---- text -----------------------------------------------------------------------------------

// Text of a column that allows compression is kept in the compressed form when it qualifies:
// 3 to 1024 characters, all in U+0001...U+00FF. Then it is the marker FF FE and one byte per
// character; everything else is plain UTF-16LE.
bool is_compressible(std::u16string_view text) {
  // One character outside the range sends the whole text to the plain form; the two are not mixed
  // within a value. Three is the first length that gains: 2 + 3 = 5 bytes instead of 6, while two
  // characters would take 4 bytes either way.
  if (text.size() < kMinCompressedLength || text.size() > kMaxCompressedLength) return false;
  for (const char16_t unit : text) {
    if (unit == 0 || unit > 0xFF) return false;
  }
  return true;
}

// Adds no length and no terminator: the caller's slot offsets or memo header must delimit the
// text. The text must not begin with U+FEFF, whose plain bytes equal the compression marker;
// write_rows calls check_cell first for that reason.
void append_text(Bytes& out, std::u16string_view text) {
  if (is_compressible(text)) {
    out.insert(out.end(), kCompressedTextMarker.begin(), kCompressedTextMarker.end());
    for (const char16_t unit : text) out.push_back(static_cast<std::uint8_t>(unit));
  } else {
    append_utf16le(out, text);
  }
}

// ---- table definitions ----------------------------------------------------------------------

struct ColumnLayout {
  // Borrowed from a literal or from the TableSpec, which must outlive this layout.
  std::u16string_view name;
  std::uint8_t type;
  std::uint16_t length;        // bytes of a fixed column, maximum bytes of a TEXT, 0 for long values
  std::uint16_t fixed_offset;  // position in the fixed area (fixed columns)
  std::uint16_t var_index;     // slot in the variable-offset table (variable columns)
  bool fixed;
  bool compressed_text;        // Unicode compression allowed
};

bool is_text_type(std::uint8_t type) { return type == kColumnTypeText || type == kColumnTypeMemo; }

// Lays out a fixed block, one entry per column, then the names in the same order as the entries,
// and pads the result to exactly one page. The map arguments are row pointers made by page_row.
// Fails when the definition would need a second page.
Result<Bytes> table_definition_page(std::uint8_t table_type, std::span<const ColumnLayout> columns,
                                    std::uint32_t row_count, std::uint32_t owned_map,
                                    std::uint32_t free_map) {
  Bytes tdef(kTdefColumnsOffset, 0);
  tdef[0] = kPageTypeTableDefinition;
  tdef[1] = kPageMarker;
  put_u32(tdef, kTdefRowCountOffset, row_count);
  put_u32(tdef, kTdefUnknownConstantOffset, kTdefUnknownConstant);
  tdef[kTdefAutoNumberFlagOffset] = 0x01;
  tdef[kTdefTableTypeOffset] = table_type;
  // Has to equal the slot count that RowBuilder writes into the table's rows.
  const auto variable_count = static_cast<std::uint16_t>(
      std::count_if(columns.begin(), columns.end(), [](const ColumnLayout& c) { return !c.fixed; }));
  const auto column_count = static_cast<std::uint16_t>(columns.size());
  put_u16(tdef, kTdefMaxColumnsOffset, column_count);
  put_u16(tdef, kTdefVariableColumnsOffset, variable_count);
  put_u16(tdef, kTdefColumnCountOffset, column_count);
  put_u32(tdef, kTdefOwnedMapOffset, owned_map);
  put_u32(tdef, kTdefFreeMapOffset, free_map);

  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnLayout& column = columns[i];
    std::array<std::uint8_t, kColumnEntrySize> entry{};
    // The position in `columns` is the column's number and therefore its bit in the null mask.
    // Rows must be written with the same order, as write_rows and catalog_row do through
    // set_present.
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
  for (const ColumnLayout& column : columns) {
    // The length counts bytes, not characters: "Id" is stored as 04 00 49 00 64 00.
    append_u16(tdef, static_cast<std::uint16_t>(column.name.size() * 2));
    append_utf16le(tdef, column.name);
  }
  append_u16(tdef, 0xFFFF);

  // The definition and the 8-byte page header must fit one page.
  if (tdef.size() + kPageHeaderSize > kPageSize) {
    return Error{ErrorCode::InvalidInput,
                 "the table definition needs " + std::to_string(tdef.size()) +
                     " bytes, more than one page holds: use fewer or shorter column names"};
  }
  // Length and free space are taken before the resize below; after it, tdef.size() would be the
  // page size whatever the definition needs.
  put_u32(tdef, kTdefLengthOffset, static_cast<std::uint32_t>(tdef.size()));
  // The size check above keeps this unsigned subtraction from wrapping. A definition of 1000 bytes
  // on a 4096-byte page leaves 4096 - 1000 - 8 = 3088.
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
  // For each row call begin, fill the fixed area, open the variable slots in var_index order, mark
  // the present columns, then call finish. next_slot must be called exactly `variable_count`
  // times, Null columns included, because finish writes that count without comparing it with the
  // slots opened.
  RowBuilder(std::size_t column_count, std::size_t fixed_size, std::size_t variable_count)
      : column_count_(column_count), fixed_size_(fixed_size), variable_count_(variable_count) {}

  // Starts a new row; all values Null until marked present.
  void begin() {
    // Reuses the buffer of the row before, so the reference that finish returned for that row now
    // shows the new one.
    bytes_.assign(kRowDataOffset + fixed_size_, 0);
    put_u16(bytes_, 0, static_cast<std::uint16_t>(column_count_));
    slot_offsets_.clear();
    present_.assign((column_count_ + 7) / 8, 0);
  }
  // The span points into the row buffer, which may move as soon as variable data is appended. Fill
  // the fixed area before using next_slot.
  std::span<std::uint8_t> fixed_area() {
    return std::span(bytes_).subspan(kRowDataOffset, fixed_size_);
  }
  // Opens the next variable slot; what is appended to the returned row bytes until the next
  // call belongs to it.
  Bytes& next_slot() {
    // A slot to which nothing is appended has the same start as its successor and so reads as zero
    // bytes long. Offsets count from the start of the row and are narrowed to 16 bits; write_rows
    // refuses an overlong row by its real size, after finish.
    slot_offsets_.push_back(static_cast<std::uint16_t>(bytes_.size()));
    return bytes_;
  }
  void set_present(std::size_t column_number) {
    // Column 10 is bit 2 of the second mask byte, since 10 / 8 = 1 and 10 % 8 = 2.
    present_[column_number / 8] |= static_cast<std::uint8_t>(1u << (column_number % 8));
  }

  // Two variable columns, the first holding 5 bytes and the second Null, give 16 bytes: count 2,
  // data at 2 to 6, end offset 7, slot offsets 7 and 2, slot count 2, mask 01. RowLayout reads
  // this from the back, which is why the offsets are reversed. Call it once per begin, as each
  // call appends the trailer again.
  const Bytes& finish() {
    // Without variable columns the offsets and the count are left out altogether, so a reader has
    // to know from the table definition which form to expect.
    if (variable_count_ != 0) {
      const auto end_of_data = static_cast<std::uint16_t>(bytes_.size());
      // Sits where the offset of one more slot would be, so the last slot's end is found like the
      // others, as the start of its successor.
      append_u16(bytes_, end_of_data);
      for (std::size_t i = slot_offsets_.size(); i-- > 0;) append_u16(bytes_, slot_offsets_[i]);
      append_u16(bytes_, static_cast<std::uint16_t>(variable_count_));
    }
    bytes_.insert(bytes_.end(), present_.begin(), present_.end());
    return bytes_;
  }

  // The bytes a row takes beyond its values.
  std::size_t overhead() const {
    // Must agree with what begin and finish write. The 4 is the end offset and the slot count, 2
    // bytes each; three variable columns and no fixed area give 2 + 0 + 4 + 6 + 1 = 13.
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

// The file being built, page by page.
class FileImage {
 public:
  // Reserves the fixed pages zero-filled; the writers of definitions, maps, catalog and header
  // copy over them later.
  FileImage() : bytes_(kFirstAllocatedPage * kPageSize, 0) {}

  std::uint32_t page_count() const { return static_cast<std::uint32_t>(bytes_.size() / kPageSize); }

  // The new page is zero-filled and its number is the old page count. Growing the buffer may move
  // it, which invalidates spans obtained earlier from page().
  Result<std::uint32_t> allocate_page() {
    const std::uint32_t page = page_count();
    if (page >= kMaxPageCount) {
      return Error{ErrorCode::InvalidInput,
                   "the database would grow beyond the 2 GiB that a Jet 4 file can hold"};
    }
    bytes_.resize(bytes_.size() + kPageSize, 0);
    return page;
  }

  // Valid only until the next allocate_page, so fetch it again after an allocation. The page must
  // already exist.
  std::span<std::uint8_t> page(std::uint32_t number) {
    return std::span(bytes_).subspan(std::size_t{number} * kPageSize, kPageSize);
  }

  // Moves the buffer out, so this has to be the last use of the image.
  std::vector<std::uint8_t> release() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A data page filled with rows from its end downward, slot 0 nearest the end.
class RowPage {
 public:
  // The page is assembled in this object's own array, so the file may grow meanwhile. Nothing
  // reaches the image before write_to.
  RowPage(std::uint32_t number, std::uint32_t owner) : number_(number) {
    page_[0] = kPageTypeData;
    page_[1] = kPageMarker;
    put_u32(page_, kDataPageOwnerOffset, owner);
  }

  std::uint32_t number() const { return number_; }
  // Offsets grow upward from the page header while rows grow downward, and the page is full when
  // they would meet. The `rows_ + 1` counts the 2-byte offset that the new row itself needs.
  bool fits(std::size_t row_length) const {
    return rows_ < kMaxRowsPerPage &&
           kDataPageRowOffsetsOffset + 2 * (rows_ + 1) + row_length <= end_;
  }
  // Does not check for room: without a prior fits, or rows known to be small enough, `end_` would
  // wrap. On an empty 4096-byte page a row of 100 bytes lands at 3996. The result is the page_row
  // pointer by which maps and memos refer to the row.
  std::uint32_t add(std::span<const std::uint8_t> row) {
    end_ -= row.size();
    std::memcpy(page_.data() + end_, row.data(), row.size());
    put_u16(page_, kDataPageRowOffsetsOffset + 2 * rows_, static_cast<std::uint16_t>(end_));
    return page_row(number_, static_cast<std::uint8_t>(rows_++));
  }
  void write_to(std::span<std::uint8_t> page) {
    put_u16(page_, kDataPageRowCountOffset, static_cast<std::uint16_t>(rows_));
    // The gap between the last row offset and the lowest row.
    put_u16(page_, kPageFreeSpaceOffset,
            static_cast<std::uint16_t>(end_ - kDataPageRowOffsetsOffset - 2 * rows_));
    std::memcpy(page.data(), page_.data(), kPageSize);
  }

 private:
  std::uint32_t number_;
  std::size_t rows_ = 0;
  std::size_t end_ = kPageSize;  // where the last row added begins
  std::array<std::uint8_t, kPageSize> page_{};
};

// Places rows on a run of pages with one owner, opening a new page when the current one is full.
class PageFiller {
 public:
  PageFiller(FileImage& file, std::uint32_t owner) : file_(file), owner_(owner) {}

  // Goes on with the current page or opens a new one, and does not return to earlier pages that
  // still have room. A row that is too large even for an empty page is not caught here, so callers
  // must limit its size.
  Result<std::uint32_t> add(std::span<const std::uint8_t> row) {
    if (!current_ || !current_->fits(row.size())) {
      // The full page must be copied to the image before emplace replaces it.
      flush();
      auto page = file_.allocate_page();
      if (!page) return std::move(page).error();
      current_.emplace(*page, owner_);
      // allocate_page gives rising numbers, so this list is sorted. write_usage_maps depends on
      // that when it takes the last entry as the highest.
      pages_.push_back(*page);
    }
    return current_->add(row);
  }
  // The last page lives only in memory until this is called; without it that page would stay
  // zeroed in the image. A second call does nothing.
  void flush() {
    if (current_) current_->write_to(file_.page(current_->number()));
    current_.reset();
  }
  const std::vector<std::uint32_t>& pages() const { return pages_; }

 private:
  FileImage& file_;
  std::uint32_t owner_;
  std::optional<RowPage> current_;
  std::vector<std::uint32_t> pages_;
};

// Appends the slot of a memo to `slot`: a 12-byte header (length, kind, pointer), followed by
// the value itself when it is short and `allow_inline`; longer values go to long-value rows.
Status append_memo(Bytes& slot, std::span<const std::uint8_t> value, PageFiller& long_values,
                   bool allow_inline) {
  // `slot` is the buffer of the whole row, so the header is remembered as an offset. A pointer
  // into it could dangle after the appends below.
  const std::size_t header = slot.size();
  // With the kind in the top byte, three bytes are left for the length. check_cell bounds the text
  // so that neither form exceeds kMaxLongValueLength bytes.
  append_u32(slot, static_cast<std::uint32_t>(value.size()));  // the top byte becomes the kind
  append_u32(slot, 0);                                          // pointer to the first row
  append_u32(slot, 0);
  // An empty value stays inline even when `allow_inline` is false: it adds nothing to the row
  // beyond the header, and a long-value row for it would hold no bytes.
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
    // A value of 2 * kChainedPieceLength + 5 bytes makes three pieces. The final 5 bytes are
    // placed first with a next pointer of 0, then the middle piece pointing at them, then the
    // opening piece, whose own pointer is left in `first` for the header.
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
  // Patched in last, because a row's place is known only once the filler has added it.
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
    // Page 10 sets bit 2 of the second bitmap byte. There is no bounds check, so a page at or
    // beyond kInlineMapPages would write outside the bitmap.
    map[kUsageMapBitmapOffset + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
  }
  return map;
}

// A reference map: one bitmap page for each stretch of kBitmapPagePages pages that holds one of
// `pages`. The bitmap pages are added to the end of the file.
Result<Bytes> reference_map(std::span<const std::uint32_t> pages, FileImage& file) {
  // Allocates pages while it runs, so the file's page count is final only after it returns. The
  // bitmap pages themselves are not marked in the map.
  Bytes map(kUsageMapRowSize, 0);
  map[0] = kUsageMapReference;
  std::array<std::uint32_t, kReferenceMapSlots> bitmap_page{};
  for (const std::uint32_t page : pages) {
    const std::size_t slot = page / kBitmapPagePages;
    // Zero can stand for "no bitmap yet" because page 0 is the header and allocate_page does not
    // return it. Stretches without any of `pages` keep a zero slot and cost no page.
    if (bitmap_page[slot] == 0) {
      auto allocated = file.allocate_page();
      if (!allocated) return std::move(allocated).error();
      bitmap_page[slot] = *allocated;
      const std::span<std::uint8_t> bitmap = file.page(*allocated);
      bitmap[0] = kPageTypeUsageBitmap;
      bitmap[1] = kPageMarker;
      put_u32(map, 1 + 4 * slot, *allocated);  // after the type byte, 4 bytes a slot
    }
    const std::uint32_t bit = page % kBitmapPagePages;
    // The page is looked up afresh each time, since an allocation in an earlier round may have
    // moved the buffer. Page kBitmapPagePages + 9 falls in slot 1 as bit 9, which is bit 1 of the
    // second bitmap byte.
    file.page(bitmap_page[slot])[kBitmapPageDataOffset + bit / 8] |=
        static_cast<std::uint8_t>(1u << (bit % 8));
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

// Folds A to Z only, so names that differ in the case of an accented letter count as different.
std::u16string ascii_lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered) unit = ascii_lower(unit);
  return lowered;
}

// `what` opens the message and brings its own article, as in "a column name is empty". Lengths are
// in UTF-16 units, so a character outside the basic plane counts as two.
Status check_name(std::u16string_view name, std::string_view what) {
  if (name.empty()) return Error{ErrorCode::InvalidInput, std::string(what) + " name is empty"};
  if (name.size() > kMaxNameLength) {
    return Error{ErrorCode::InvalidInput, std::string(what) + " name " + to_utf8(name) + " has " +
                                              std::to_string(name.size()) +
                                              " characters; at most " +
                                              std::to_string(kMaxNameLength) + " are allowed"};
  }
  // The table name becomes a TEXT value in the catalog, where leading bytes FF FE announce
  // compressed text.
  if (starts_with_byte_order_mark(name)) {
    return Error{ErrorCode::InvalidInput,
                 std::string(what) + " name starts with U+FEFF, which cannot be stored"};
  }
  return Done{};
}

Status check_table(const TableSpec& table) {
  if (Status name = check_name(table.name, "the table"); !name) return name;
  // Comes before the loop, so the pairwise comparison of names stays bounded and the column count
  // fits the 16-bit fields of the definition.
  if (table.columns.empty() || table.columns.size() > kMaxColumns) {
    return Error{ErrorCode::InvalidInput, "a table has 1 to " + std::to_string(kMaxColumns) +
                                              " columns, not " +
                                              std::to_string(table.columns.size())};
  }
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (Status name = check_name(table.columns[i].name, "a column"); !name) return name;
    for (std::size_t j = 0; j < i; ++j) {
      // "Word" and "WORD" are treated as the same name and refused.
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
    // The test is written as a negated range so that NaN, for which both comparisons are false, is
    // refused as well. Day 1.0 is 1899-12-31.
    return Error{ErrorCode::InvalidInput,
                 "the creation date must lie between 1899-12-31 and 9999-12-31"};
  }
  return Done{};
}

// Rows are counted from 1 in messages, though `row` is an index from 0.
std::string cell_position(std::size_t row, const ColumnSpec& column) {
  return "row " + std::to_string(row + 1) + ", column " + to_utf8(column.name) + ": ";
}

// ---- the system catalog ---------------------------------------------------------------------

// Id, ParentId, Name, Type, DateCreate, DateUpdate, Flags, LvProp: the columns every reader
// needs to find a table.
constexpr std::array<ColumnLayout, 8> kCatalogColumns = {{
    {u"Id", kColumnTypeLong, 4, 0, 0, true, false},
    {u"ParentId", kColumnTypeLong, 4, 4, 0, true, false},
    {u"Name", kColumnTypeText, 2 * kMaxTextLength, 0, 0, false, false},
    {u"Type", kColumnTypeInteger, 2, 8, 0, true, false},
    {u"DateCreate", kColumnTypeDateTime, 8, 10, 0, true, false},
    {u"DateUpdate", kColumnTypeDateTime, 8, 18, 0, true, false},
    {u"Flags", kColumnTypeLong, 4, 26, 0, true, false},
    {u"LvProp", kColumnTypeOle, 0, 0, 1, false, false},
}};
// The end of the last fixed column: Flags begins at 26 and takes 4 bytes. Adding or resizing a
// fixed column above changes this sum.
constexpr std::size_t kCatalogFixedSize = 30;

// For a table, `id` is also the page of its definition, which is how a reader gets from the
// catalog to the table. `name` is borrowed.
struct CatalogObject {
  std::uint32_t id;
  std::uint32_t parent_id;
  std::u16string_view name;
  std::uint16_t type;
  std::uint32_t flags;
};

// Encodes one object with the shared builder and returns a copy, so the builder can be used again
// at once. The indexes skip 2 and 7, the two variable columns.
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
  // Opened although nothing is stored in it, because finish announces two slots. Bit 7 stays clear
  // below, which is what makes the value Null.
  row.next_slot();                               // LvProp: Null
  for (const std::size_t present : {0, 1, 2, 3, 4, 5, 6}) row.set_present(present);
  return row.finish();
}

// Uses reserved pages only, so it does not change the page count that the global usage map was
// built from.
Status write_catalog(FileImage& file, const TableSpec& table, double date) {
  // The 3 is the stored row count and must match the number of `objects`; Table's loader refuses a
  // table whose pages hold a different number of rows.
  auto definition = table_definition_page(kTableTypeSystem, kCatalogColumns, 3,
                                          page_row(kMapPage, kCatalogOwnedMapRow),
                                          page_row(kMapPage, kCatalogFreeMapRow));
  if (!definition) return std::move(definition).error();
  std::memcpy(file.page(kCatalogDefinitionPage).data(), definition->data(), kPageSize);

  RowBuilder row(kCatalogColumns.size(), kCatalogFixedSize, 2);
  RowPage rows(kCatalogDataPage, kCatalogDefinitionPage);
  const std::array<CatalogObject, 3> objects = {{
      {kTablesContainerId, kTablesContainerParentId, u"Tables", kCatalogTypeContainer,
       kCatalogFlagSystem},
      {kCatalogDefinitionPage, kTablesContainerId, kCatalogName, kCatalogTypeTable,
       kCatalogFlagSystem},
      {kTableDefinitionPage, kTablesContainerId, table.name, kCatalogTypeTable, 0},
  }};
  // No call to fits is needed: there are three short rows, and check_name has limited the only
  // name that comes from outside.
  for (const CatalogObject& object : objects) rows.add(catalog_row(row, object, date));
  rows.write_to(file.page(kCatalogDataPage));
  return Done{};
}

// ---- the user table -------------------------------------------------------------------------

std::vector<ColumnLayout> table_columns(const TableSpec& table) {
  // TEXT and MEMO are both variable, so slot index and column number coincide and the fixed area
  // is empty. write_rows builds its RowBuilder on the same assumption. The names remain views into
  // `table`.
  std::vector<ColumnLayout> columns;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const bool text = table.columns[i].type == ColumnType::Text;
    columns.push_back({table.columns[i].name, text ? kColumnTypeText : kColumnTypeMemo,
                       static_cast<std::uint16_t>(text ? 2 * kMaxTextLength : 0), 0,
                       static_cast<std::uint16_t>(i), false, true});
  }
  return columns;
}

// Writes the rows on data pages and their long values on long-value pages; gives the data pages.
Result<std::vector<std::uint32_t>> write_rows(FileImage& file, const TableSpec& table,
                                              const std::vector<std::vector<Cell>>& rows) {
  const std::size_t column_count = table.columns.size();
  RowBuilder row(column_count, 0, column_count);
  // Short memos are kept in the row unless a row of long values could then outgrow its limit.
  std::size_t longest_row = row.overhead();
  for (const ColumnSpec& column : table.columns) {
    longest_row += column.type == ColumnType::Text ? 2 * kMaxTextLength
                                                   : kMemoHeaderSize + kMaxInlineMemoLength;
  }
  // Decided once from the column types, not row by row: in a wide table even a short memo goes to
  // a long-value page. TEXT columns alone can still exceed the limit, hence the check of the
  // finished row below.
  const bool inline_memos = longest_row <= kMaxRowSize;
  // Both fillers draw from the same image, so data and long-value pages may alternate in the file.
  // Separate fillers keep each page under a single owner and keep long-value pages out of the
  // returned list.
  PageFiller data_pages(file, kTableDefinitionPage);
  PageFiller long_value_pages(file, kLongValuePageOwner);
  Bytes value;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != column_count) {
      return Error{ErrorCode::InvalidInput, "row " + std::to_string(r + 1) + " has " +
                                                std::to_string(rows[r].size()) +
                                                " cells; the table has " +
                                                std::to_string(column_count) + " columns"};
    }
    row.begin();
    for (std::size_t c = 0; c < column_count; ++c) {
      const ColumnSpec& column = table.columns[c];
      const Cell& cell = rows[r][c];
      if (Status fits = check_cell(column, cell); !fits) {
        return Error{ErrorCode::InvalidInput, cell_position(r, column) + fits.error().message};
      }
      // Opened before the Null test so that later columns keep their slot index. Null and empty
      // text both leave the slot of a TEXT column empty; only the presence bit tells them apart.
      Bytes& slot = row.next_slot();
      if (!cell) continue;
      row.set_present(c);
      if (column.type == ColumnType::Text) {
        append_text(slot, *cell);
        continue;
      }
      value.clear();
      // Encoded before the storage form is chosen, so the memo limits apply to stored bytes: 1024
      // Latin-1 characters take 1026 bytes, but 1025 take 2050 because they no longer qualify for
      // compression.
      append_text(value, *cell);
      if (Status memo = append_memo(slot, value, long_value_pages, inline_memos); !memo) {
        return std::move(memo).error();
      }
    }
    const Bytes& bytes = row.finish();
    if (bytes.size() > kMaxRowSize) {
      return Error{ErrorCode::InvalidInput,
                   "row " + std::to_string(r + 1) + " needs " + std::to_string(bytes.size()) +
                       " bytes; a Jet 4 row holds at most " + std::to_string(kMaxRowSize) +
                       " (make long columns MEMO)"};
    }
    auto placed = data_pages.add(bytes);
    if (!placed) return std::move(placed).error();
  }
  // Each filler may still hold an unwritten last page. With no rows there is none, and the
  // returned list is empty.
  data_pages.flush();
  long_value_pages.flush();
  return data_pages.pages();
}

// Call it after write_rows and before anything that does not allocate. The table's owned map is
// built first because a reference map adds pages, which the global map must already count as used.
Status write_usage_maps(FileImage& file, const std::vector<std::uint32_t>& data_pages) {
  const std::uint32_t catalog_page = kCatalogDataPage;
  Bytes owned;
  // The list is sorted, so its last entry decides whether an inline map can reach all the data
  // pages.
  if (data_pages.empty() || data_pages.back() < kInlineMapPages) {
    owned = inline_map(data_pages);
  } else {
    auto reference = reference_map(data_pages, file);
    if (!reference) return std::move(reference).error();
    owned = std::move(*reference);
  }
  RowPage maps(kMapPage, 0);
  maps.add(inline_map(std::span(&catalog_page, 1)));  // kCatalogOwnedMapRow
  // An empty map lists no page as having room for further rows.
  maps.add(inline_map({}));                            // kCatalogFreeMapRow
  maps.add(owned);                                     // kTableOwnedMapRow
  maps.add(inline_map({}));                            // kTableFreeMapRow
  maps.write_to(file.page(kMapPage));

  // The global map marks free pages: those from the end of the file on.
  std::vector<std::uint32_t> free_pages;
  // A file of 10 pages marks 10 up to kInlineMapPages - 1 as free. A file that already reaches
  // kInlineMapPages leaves the map empty.
  for (std::uint32_t page = file.page_count(); page < kInlineMapPages; ++page) {
    free_pages.push_back(page);
  }
  RowPage global(kGlobalUsageMapPage, 0);
  global.add(inline_map(free_pages));
  global.add(Bytes(kUsageMapRowSize, 0));
  global.write_to(file.page(kGlobalUsageMapPage));
  return Done{};
}

}  // namespace

// Null passes for either column type. The message gives no position; write_rows puts the row and
// column in front of it.
Status check_cell(const ColumnSpec& column, const Cell& cell) {
  if (!cell) return Done{};
  if (starts_with_byte_order_mark(*cell)) {
    return Error{ErrorCode::InvalidInput,
                 "the text starts with U+FEFF (a byte-order mark), which a Jet 4 file cannot "
                 "store: its bytes would read back as compressed text"};
  }
  // A plain UTF-16 unit takes 2 bytes, so the byte limit of a long value is halved. The limit
  // applies to the character count even when the text would compress.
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

Result<std::vector<std::uint8_t>> write_database(const TableSpec& table,
                                                 const std::vector<std::vector<Cell>>& rows,
                                                 const WriteOptions& options) {
  // Checked before any page is built, because the steps below narrow counts to 16 bits and place
  // names without testing them again. Cells are checked later, row by row, in write_rows.
  if (Status valid = check_table(table); !valid) return std::move(valid).error();
  if (Status valid = check_options(options); !valid) return std::move(valid).error();

  FileImage file;
  const std::vector<ColumnLayout> columns = table_columns(table);
  // Can be written before the rows: the row count is known, and the map pointers name fixed places
  // that write_usage_maps fills afterwards.
  auto definition = table_definition_page(kTableTypeUser, columns,
                                          static_cast<std::uint32_t>(rows.size()),
                                          page_row(kMapPage, kTableOwnedMapRow),
                                          page_row(kMapPage, kTableFreeMapRow));
  if (!definition) return std::move(definition).error();
  std::memcpy(file.page(kTableDefinitionPage).data(), definition->data(), kPageSize);

  auto data_pages = write_rows(file, table, rows);
  if (!data_pages) return std::move(data_pages).error();
  if (Status maps = write_usage_maps(file, *data_pages); !maps) return std::move(maps).error();
  if (Status catalog = write_catalog(file, table, options.creation_date); !catalog) {
    return std::move(catalog).error();
  }

  const HeaderFields header{0, options.password, options.creation_date, kDefaultCodePage};
  const std::vector<std::uint8_t> header_page = encode_header_page(header);
  std::memcpy(file.page(kHeaderPage).data(), header_page.data(), kPageSize);
  return std::move(file).release();
}

Status write_database_file(const std::filesystem::path& file, const TableSpec& table,
                           const std::vector<std::vector<Cell>>& rows,
                           const WriteOptions& options) {
  // The whole image is built before the target is touched, so invalid input leaves an existing
  // file as it was.
  auto bytes = write_database(table, rows, options);
  if (!bytes) return Error{bytes.error().code, file.string() + ": " + bytes.error().message};
  auto out = ReplacingFile::create(file);
  if (!out) return std::move(out).error();
  // Returning here skips commit, the step that completes the replacement.
  if (Status written = out->write(*bytes); !written) return written;
  return out->commit();
}

}  // namespace velkaro::jet
