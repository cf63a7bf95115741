/*
 * Opens a Jet 4 database held in memory and reads its tables, rows and values. Database decodes
 * the header, compares the password, decrypts the pages in place where needed and reads the
 * catalog; table() then has a TableLoader parse the definition and collect a RowLocation for each
 * live row. Values are decoded on demand: Table::row lays out one row, and a ValueReader finds a
 * column's bytes and follows memo pointers. They share one PageFile, whose page_count must be set
 * and whose pages must be decrypted before the first table is loaded.
 */
#include "dictionary/jet/reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"
#include "dictionary/jet/bytes.h"
#include "dictionary/jet/file_bytes.h"
#include "dictionary/jet/format.h"
#include "dictionary/jet/header.h"
#include "dictionary/jet/rc4.h"

namespace velkaro::jet {

// While page_count is 0, page_of_type turns down each number it is given. Loaders hold the file as
// const, so the pages are changed before it is handed to them.
struct PageFile {
  FileBytes bytes;
  std::uint32_t page_count = 0;  // set once the length is checked
  std::string label;

  ByteView all() const noexcept { return ByteView(bytes.bytes()); }
  std::size_t size() const noexcept { return bytes.bytes().size(); }
};

namespace {

constexpr std::size_t kMaxDefinitionPages = 64;
constexpr std::uint32_t kMaxRealIndexes = 256;
constexpr std::size_t kMaxOverflowHops = 8;
constexpr std::uint32_t kTableIdPageMask = 0x00FF'FFFF;

std::string str(std::size_t value) { return std::to_string(value); }

Error damaged(const PageFile& file, const std::string& what) {
  return Error{ErrorCode::Damaged, file.label + ": damaged: " + what};
}

std::string page_kind(std::uint8_t type) {
  switch (type) {
    case kPageTypeData:
      return "data page";
    case kPageTypeTableDefinition:
      return "table-definition page";
    case kPageTypeUsageBitmap:
      return "usage-bitmap page";
    default:
      return "page of type " + str(type);
  }
}

// Page `number` of the file, checked to be of `type`. `what()` names the thing that points to
// it, in a message; it is called only on failure, as these checks run for every value.
template <class Describe>
Result<ByteView> page_of_type(const PageFile& file, std::uint64_t number, std::uint8_t type,
                              const Describe& what) {
  // Page 0 is the header, so a pointer to it is damage. `number` has 64 bits, which keeps the byte
  // offset computed from it below from wrapping.
  if (number == 0 || number >= file.page_count) {
    return damaged(file, what() + " points to page " + str(number) + ", outside the file's " +
                             str(file.page_count) + " pages");
  }
  const ByteView page = file.all().sub(number * kPageSize, kPageSize);
  if (page.u8(0) != type) {
    return damaged(
        file, what() + " points to page " + str(number) + ", which is not a " + page_kind(type));
  }
  return page;
}

// The slots of a data page: the row-offset table.
class SlotTable {
 public:
  static Result<SlotTable> of(const PageFile& file, ByteView page, std::uint32_t number) {
    const std::uint16_t count = page.u16(kDataPageRowCountOffset);
    // Each entry takes two bytes. A count that passes here keeps entry() inside the page for every
    // slot below count().
    if (kDataPageRowOffsetsOffset + 2 * std::size_t{count} > kPageSize) {
      return damaged(file, "page " + str(number) + " claims " + str(count) + " rows");
    }
    return SlotTable(page, number, count);
  }

  std::uint16_t count() const noexcept { return count_; }
  // Gives the raw entry, flag bits included; `slot` must be below count(). Callers mask it with
  // kRowOffsetMask for the offset or test the flags.
  std::uint16_t entry(std::uint16_t slot) const noexcept {
    return page_.u16(kDataPageRowOffsetsOffset + 2 * std::size_t{slot});
  }

  // The bytes of row `slot`, whatever its flags: from its offset up to the offset of the row
  // before it (rows are packed from the page's end down). Checked for every slot of a page, this
  // checks the whole offset table: in order, so that no two rows share bytes.
  Result<RowLocation> location(const PageFile& file, std::uint16_t slot) const {
    // With the offsets 4000 and 3900, row 0 takes bytes 4000 to 4095 and row 1 bytes 3900 to 3999.
    // Two equal offsets make an empty row, which is allowed.
    const std::size_t begin = entry(slot) & kRowOffsetMask;
    const std::size_t end = slot == 0 ? kPageSize : entry(slot - 1) & kRowOffsetMask;
    const char* fault = begin < kDataPageRowOffsetsOffset + 2 * std::size_t{count_}
                            ? "inside the row-offset table"
                        : end > kPageSize ? "past the page's end"
                        : begin > end     ? "after the start of the row before it (the row-offset "
                                            "table is out of order)"
                                          : nullptr;
    if (fault) {
      return damaged(file, "page " + str(number_) + ", row " + str(slot) + " lies at " +
                               str(begin) + ".." + str(end) + ", " + fault);
    }
    return RowLocation{number_, static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(end)};
  }

 private:
  SlotTable(ByteView page, std::uint32_t number, std::uint16_t count)
      : page_(page), number_(number), count_(count) {}
  ByteView page_;
  std::uint32_t number_;
  std::uint16_t count_;
};

ByteView row_bytes(const PageFile& file, const RowLocation& row) {
  return file.all().sub(std::size_t{row.page} * kPageSize + row.begin, row.end - row.begin);
}

// The row a pg_row pointer (page << 8 | slot) names, on a data page.
template <class Describe>
Result<RowLocation> pointed_row(const PageFile& file, std::uint32_t pointer, const Describe& what) {
  // The pointer 0x1203 names row 3 of page 0x12, that is, page 18. The slot has one byte, so a
  // pointer can only reach the first 256 rows of a page.
  const std::uint32_t number = pointer >> 8;
  const auto slot = static_cast<std::uint16_t>(pointer & 0xFF);
  Result<ByteView> page = page_of_type(file, number, kPageTypeData, what);
  if (!page) return std::move(page).error();
  Result<SlotTable> slots = SlotTable::of(file, *page, number);
  if (!slots) return std::move(slots).error();
  if (slot >= slots->count()) {
    return damaged(file, what() + " points to row " + str(slot) + " of page " + str(number) +
                             ", which has " + str(slots->count()) + " rows");
  }
  // A deleted or overflow row is located like any other. A caller that cares about the flags has
  // to read the slot's entry itself, as follow_overflow does.
  return slots->location(file, slot);
}

// ---- text -------------------------------------------------------------------------------------

// Compressed text begins with FF FE; after it one byte is one character of Latin-1, and a
// zero byte switches between that and two-byte units.
bool is_compressed(ByteView bytes) {
  return bytes.size() >= 2 && bytes.u8(0) == kCompressedTextMarker[0] &&
         bytes.u8(1) == kCompressedTextMarker[1];
}

// Walks the code units of a stored text (plain UTF-16LE, or the compressed form), handing each
// to `emit`. False when the bytes cannot be a text.
template <class Emit>
bool walk_text(ByteView bytes, Emit&& emit) {
  // The bytes FF FE 41 00 13 04 00 42 give U+0041 from one byte, a switch, U+0413 from two bytes,
  // a switch back and U+0042. The marker alone gives the empty text.
  const std::size_t size = bytes.size();
  if (is_compressed(bytes)) {
    bool compressed = true;
    std::size_t at = 2;
    while (at < size) {
      // In two-byte mode this looks at the low byte of the next unit, so a unit such as U+0100 has
      // no form there: its first byte, 00, reads as the switch.
      if (bytes.u8(at) == 0) {
        compressed = !compressed;
        ++at;
      } else if (compressed) {
        emit(static_cast<char16_t>(bytes.u8(at)));  // one byte: U+0001..U+00FF
        ++at;
      } else {
        // One byte is left where a unit needs two. The units before it have already gone to
        // `emit`, so the output is incomplete when the result is false.
        if (at + 1 >= size) return false;
        emit(static_cast<char16_t>(bytes.u16(at)));
        at += 2;
      }
    }
    return true;
  }
  if (size % 2 != 0) return false;
  for (std::size_t at = 0; at < size; at += 2) emit(static_cast<char16_t>(bytes.u16(at)));
  return true;
}

// ---- rows -------------------------------------------------------------------------------------

std::string where(const Table& table, std::size_t row, const ColumnInfo& column) {
  // Messages count rows from 1, the code from 0.
  return "table " + to_utf8(table.name()) + ", row " + str(row + 1) + ", column " +
         to_utf8(column.name);
}

}  // namespace

// ---- columns ----------------------------------------------------------------------------------

bool ColumnInfo::is_fixed() const noexcept { return (flags & kColumnFlagFixed) != 0; }
bool ColumnInfo::is_text() const noexcept {
  return type == kColumnTypeText || type == kColumnTypeMemo;
}

// Compares code units exactly, so upper and lower case differ. The pointer leads into this table's
// own columns_; nullptr means that no column has the name.
const ColumnInfo* Table::find_column(std::u16string_view name) const noexcept {
  for (const ColumnInfo& column : columns_) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

// ---- values -----------------------------------------------------------------------------------

// Reads the stored bytes of one row's values: plain fields, and long values wherever they lie.
class ValueReader {
 public:
  // Keeps references into the row and its table, so both must outlive the reader.
  explicit ValueReader(const TableRow& row) noexcept
      : table_(*row.table_), file_(*row.table_->file_), layout_(row.layout_), row_(row.index_) {}

  // The stored bytes of `column` into `value`, or false for Null. Bytes of a chained long value
  // are joined into `scratch`. (Plain values, not optionals, as this runs for every value.)
  Result<bool> bytes(const ColumnInfo& column, std::vector<std::uint8_t>& scratch,
                     ByteView& value) const {
    bool null = false;
    const std::optional<ByteView> field = slot(column, null);
    if (!field) return outside_its_row(column);
    if (null) return false;
    if (!is_long_value(column)) {
      value = *field;
      return true;
    }
    // The view leads into the file's bytes or, for a chained value, into `scratch`; reading
    // another chained value with the same `scratch` overwrites it.
    Result<ByteView> long_bytes = long_value(*field, scratch, column);
    if (!long_bytes) return std::move(long_bytes).error();
    value = *long_bytes;
    return true;
  }

  // The number of bytes the value takes as stored (for a long value, the length in its header),
  // without following it; nullopt for Null.
  Result<std::optional<std::size_t>> stored_size(const ColumnInfo& column) const {
    bool null = false;
    const std::optional<ByteView> field = slot(column, null);
    if (!field) return outside_its_row(column);
    if (null) return std::optional<std::size_t>();
    // An empty slot of a long-value column has no header to take a length from, and counts as 0
    // bytes.
    if (!is_long_value(column) || field->size() == 0) return std::optional(field->size());
    if (field->size() < kMemoHeaderSize) {
      return damaged(file_, where(table_, row_, column) + ": memo header too short");
    }
    // This counts stored bytes, not characters: the compressed text FF FE 41 42 takes 4 bytes for
    // two code units.
    return std::optional<std::size_t>(field->u24(0));
  }

 private:
  static bool is_long_value(const ColumnInfo& column) {
    return column.type == kColumnTypeMemo || column.type == kColumnTypeOle;
  }

  // The bytes of the value's slot in its row, or nullopt when they lie outside it; `null` is set
  // for Null.
  std::optional<ByteView> slot(const ColumnInfo& column, bool& null) const noexcept {
    // A column that the row's layout does not contain reads as Null, not as damage.
    if (!layout_.present(column)) {
      null = true;
      return ByteView();
    }
    return layout_.field(column, null);
  }

  Error outside_its_row(const ColumnInfo& column) const {
    return damaged(file_, where(table_, row_, column) + ": the value lies outside its row");
  }

  // Messages are built only on failure: this runs for every memo value.
  Result<ByteView> long_value(ByteView slot, std::vector<std::uint8_t>& scratch,
                              const ColumnInfo& column) const {
    const auto fail = [&](const std::string& what) {
      return damaged(file_, where(table_, row_, column) + ": " + what);
    };
    if (slot.size() == 0) return slot;  // the empty text
    if (slot.size() < kMemoHeaderSize) return fail("memo header too short");
    const std::size_t length = slot.u24(0);
    const std::uint8_t kind = slot.u8(kMemoKindOffset);
    // Bounds the length by what the file's pages could hold, before the chained case reserves that
    // much memory.
    if (length > kMaxSingleLongValueLength * std::size_t{file_.page_count}) {
      return fail("memo length " + str(length) + " exceeds the file");
    }
    if (kind == kMemoInline) {
      // The slot must fit exactly: an inline memo of 20 bytes needs kMemoHeaderSize + 20, and both
      // a shorter and a longer slot are damage.
      if (slot.size() != kMemoHeaderSize + length) {
        return fail("inline memo of " + str(length) + " bytes in a slot of " + str(slot.size()));
      }
      return slot.sub(kMemoHeaderSize, length);
    }
    if (kind != kMemoSingleRow && kind != kMemoChained) {
      return fail("unknown memo kind " + str(kind));
    }
    if (slot.size() != kMemoHeaderSize) {
      return fail("memo pointer slot of " + str(slot.size()) + " bytes");
    }
    std::uint32_t pointer = slot.u32(kMemoPointerOffset);
    if (kind == kMemoSingleRow) {
      Result<RowLocation> target =
          pointed_row(file_, pointer, [&] { return where(table_, row_, column); });
      if (!target) return std::move(target).error();
      // Here the row may be longer than the memo; the rest is cut off. The result is a view of the
      // file's own bytes, without a copy.
      const ByteView bytes = row_bytes(file_, *target);
      if (bytes.size() < length) {
        return fail("the memo needs " + str(length) + " bytes; its row has " + str(bytes.size()));
      }
      return bytes.sub(0, length);
    }
    scratch.clear();
    scratch.reserve(length);
    // A piece of just 4 bytes holds a pointer and no data, so a circle of such pieces would never
    // fill `scratch`. Remembering the pointers ends it.
    std::unordered_set<std::uint32_t> visited;
    // A length of 0 skips the loop, so the pointer of an empty chained memo is not looked at.
    while (scratch.size() < length) {
      if (pointer == 0) {
        return fail("the memo's chain ends after " + str(scratch.size()) + " of " + str(length) +
                    " bytes");
      }
      if (!visited.insert(pointer).second) return fail("the memo's chain loops");
      Result<RowLocation> target =
          pointed_row(file_, pointer, [&] { return where(table_, row_, column); });
      if (!target) return std::move(target).error();
      const ByteView piece = row_bytes(file_, *target);
      if (piece.size() < 4) return fail("the memo's chain has a piece without a pointer");
      // Each piece begins with the pointer to the next one. That of the last piece is read too,
      // but followed only while bytes are still wanting.
      pointer = piece.u32(0);
      // For a memo of 5000 bytes in pieces with 4000 and 3000 bytes of data, the first gives 4000
      // and the second min(3000, 1000) = 1000; its remaining bytes are ignored.
      const std::size_t take = std::min(piece.size() - 4, length - scratch.size());
      const auto data = piece.sub(4, take).span();
      scratch.insert(scratch.end(), data.begin(), data.end());
    }
    return ByteView(scratch);
  }

  const Table& table_;
  const PageFile& file_;
  const RowLayout& layout_;
  std::size_t row_;
};

// `index` must be below row_count(), as rows_ is indexed without a check. The TableRow refers back
// to this Table, which has to outlive it.
Result<TableRow> Table::row(std::size_t index) const {
  const std::optional<RowLayout> layout =
      RowLayout::of(row_bytes(*file_, rows_[index]), has_variable_columns_);
  if (!layout) {
    return damaged(*file_, "table " + to_utf8(name_) + ", row " + str(index + 1) +
                               ": the row's layout is broken");
  }
  return TableRow(*this, index, *layout);
}

// Lays out the row anew for a single value. To read several columns of one row, keep the TableRow
// from row() and call its append_text instead.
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

Result<bool> TableRow::append_text(const ColumnInfo& column, std::u16string& out) const {
  std::vector<std::uint8_t> scratch;
  ByteView stored;
  Result<bool> present = ValueReader(*this).bytes(column, scratch, stored);
  // Null comes back as false and leaves `out` as it was; an error is passed on unchanged.
  if (!present || !*present) return present;
  if (stored.size() == 0) return true;  // the empty text (its view may have no data at all)
  if (!is_compressed(stored) && stored.size() % 2 == 0) {  // the common case, in one go
    // Text already in `out` is kept: with 5 units there and 6 stored bytes, `out` grows to 8 units
    // and the new ones start at index 5.
    const std::size_t at = out.size();
    out.resize(at + stored.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data() + at, stored.span().data(), stored.size());
    } else {
      for (std::size_t i = at; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(stored.u16(2 * (i - at)));
      }
    }
    return true;
  }
  // What is left is compressed text, or an odd length without the marker, which walk_text refuses.
  // After a failure `out` may hold the units read up to that point.
  if (!walk_text(stored, [&out](char16_t unit) { out.push_back(unit); })) {
    return damaged(*table_->file_,
                   where(*table_, index_, column) + ": the text has an odd number of bytes");
  }
  return true;
}

Result<std::optional<std::size_t>> TableRow::stored_size(const ColumnInfo& column) const {
  return ValueReader(*this).stored_size(column);
}

// Null gives nullopt and the empty text an empty string, so a caller can tell them apart.
Result<std::optional<std::u16string>> Table::text(std::size_t row, const ColumnInfo& column) const {
  std::u16string out;
  Result<bool> present = append_text(row, column, out);
  if (!present) return std::move(present).error();
  if (!*present) return std::optional<std::u16string>();
  return std::optional<std::u16string>(std::move(out));
}

// ---- table definitions and usage maps -----------------------------------------------------------

// Builds a Table from its definition page: columns, then the rows of its data pages.
class TableLoader {
 public:
  explicit TableLoader(std::shared_ptr<const PageFile> file) : file_(std::move(file)) {}

  // The name and page are stored before anything is read: the messages of the later steps use
  // what_, and read_rows compares the owner of each data page with definition_page_.
  Result<Table> load(std::u16string name, std::uint32_t definition_page) {
    Table table;
    table.file_ = file_;
    table.name_ = std::move(name);
    table.definition_page_ = definition_page;
    what_ = "the definition of table " + to_utf8(table.name_);
    Result<std::vector<std::uint8_t>> definition = assemble(definition_page);
    if (!definition) return std::move(definition).error();
    const ByteView tdef(*definition);
    if (Status read = read_columns(tdef, table); !read) return std::move(read).error();
    if (Status read = read_rows(tdef, table); !read) return std::move(read).error();
    return table;
  }

 private:
  // The definition's pages joined: the whole first page, then each continuation after its header.
  Result<std::vector<std::uint8_t>> assemble(std::uint32_t first) const {
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint32_t> seen;
    std::uint32_t number = first;  // the first page is checked like the others: never 0
    do {
      // The limit lets 64 pages through and stops at the 65th, and it also keeps this linear
      // search short.
      if (std::find(seen.begin(), seen.end(), number) != seen.end() ||
          seen.size() == kMaxDefinitionPages) {
        return damaged(*file_, what_ + " has a looping or over-long page chain");
      }
      seen.push_back(number);
      Result<ByteView> page =
          page_of_type(*file_, number, kPageTypeTableDefinition, [this] { return what_; });
      if (!page) return std::move(page).error();
      // The first page stays whole so that the kTdef offsets count from its start. The later pages
      // lose their headers, so that a list crossing a page boundary reads on without a gap.
      const auto bytes = page->span().subspan(buffer.empty() ? 0 : kPageHeaderSize);
      buffer.insert(buffer.end(), bytes.begin(), bytes.end());
      number = page->u32(kTdefNextPageOffset);
    } while (number != 0);
    return buffer;
  }

  Status read_columns(ByteView tdef, Table& table) const {
    // These fixed offsets need no has(), because assemble returns at least one whole page.
    const std::uint16_t max_columns = tdef.u16(kTdefMaxColumnsOffset);
    const std::uint16_t column_count = tdef.u16(kTdefColumnCountOffset);
    const std::uint32_t real_indexes = tdef.u32(kTdefRealIndexCountOffset);
    table.has_variable_columns_ = tdef.u16(kTdefVariableColumnsOffset) != 0;
    // Both counts are limited before they are used to compute an offset and to size the column
    // vector.
    if (column_count > kMaxColumns || real_indexes > kMaxRealIndexes) {
      return damaged(*file_, what_ + " claims " + str(column_count) + " columns and " +
                                 str(real_indexes) + " indexes");
    }
    // The column entries come after one entry for each real index, so with 3 indexes they begin 3
    // * kTdefRealIndexEntrySize bytes after kTdefColumnsOffset.
    std::size_t at = kTdefColumnsOffset + kTdefRealIndexEntrySize * real_indexes;
    if (!tdef.has(at, kColumnEntrySize * std::size_t{column_count})) {
      return damaged(*file_, what_ + " is shorter than its column list");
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
      // A fixed value must end within the largest row a page has room for: the page less the bytes
      // before its row-offset table and one two-byte entry of that table.
      const bool bad_fixed = column.is_fixed() && std::size_t{column.fixed_offset} + column.length >
                                                      kPageSize - kDataPageRowOffsetsOffset - 2;
      const bool bad_variable = !column.is_fixed() && column.variable_index >= max_columns;
      if (column.number >= max_columns || bad_fixed || bad_variable) {
        return damaged(*file_, what_ + " has a column entry out of range");
      }
      at += kColumnEntrySize;
    }
    // The names are stored in the order of the entries, not of the column numbers, so the sort has
    // to wait until each column has its name.
    for (ColumnInfo& column : columns) {
      // The two length bytes are checked before they are read, then the name they announce; `||`
      // keeps that order.
      if (!tdef.has(at, 2) || !tdef.has(at + 2, tdef.u16(at))) {
        return damaged(*file_, what_ + " ends inside its column names");
      }
      const ByteView name = tdef.sub(at + 2, tdef.u16(at));
      if (!walk_text(name, [&column](char16_t unit) { column.name.push_back(unit); })) {
        return damaged(*file_, what_ + " has a column name of odd length");
      }
      // A name of four units in plain UTF-16LE has 8 bytes, so `at` moves on by 10.
      at += 2 + name.size();
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnInfo& a, const ColumnInfo& b) { return a.number < b.number; });
    // Needs the sort above, as it looks for equal numbers side by side. The table gets its columns
    // only once they have passed.
    if (Status placed = check_places(columns); !placed) return placed;
    table.columns_ = std::move(columns);
    return Done{};
  }

  // Each column has a null-mask bit of its own and each variable column a slot of its own: a
  // damaged entry would otherwise read another column's value. `columns` are in number order.
  Status check_places(const std::vector<ColumnInfo>& columns) const {
    // Gaps between the numbers are accepted; only a repeated number is damage.
    const auto same_number = std::adjacent_find(
        columns.begin(), columns.end(),
        [](const ColumnInfo& a, const ColumnInfo& b) { return a.number == b.number; });
    if (same_number != columns.end()) {
      return damaged(*file_, what_ + " gives two columns the number " + str(same_number->number));
    }
    // Variable slots need not rise with the column numbers, so they are collected and sorted on
    // their own before neighbours are compared.
    std::vector<std::uint16_t> slots;
    for (const ColumnInfo& column : columns) {
      if (!column.is_fixed()) slots.push_back(column.variable_index);
    }
    std::sort(slots.begin(), slots.end());
    const auto same_slot = std::adjacent_find(slots.begin(), slots.end());
    if (same_slot != slots.end()) {
      return damaged(*file_, what_ + " gives two columns the variable slot " + str(*same_slot));
    }
    return Done{};
  }

  // The pages of the owned-pages map, in increasing order, each once.
  Result<std::vector<std::uint32_t>> owned_pages(std::uint32_t map_pointer) const {
    const std::string what = what_ + ": its page map";
    Result<RowLocation> location = pointed_row(*file_, map_pointer, [&] { return what; });
    if (!location) return std::move(location).error();
    const ByteView map = row_bytes(*file_, *location);
    std::vector<std::uint32_t> pages;
    // add_bits cannot return an error, so it notes the lowest page past the file's end, and the
    // message follows once the map has been read.
    std::uint64_t past_end = UINT64_MAX;
    auto add_bits = [&](ByteView bitmap, std::uint64_t start) {
      for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        const std::uint8_t bits = bitmap.u8(byte);
        if (bits == 0) continue;
        for (std::size_t bit = 0; bit < 8; ++bit) {
          // In a map that starts at page 100, the value 0x05 in byte 2 lists pages 116 and 118.
          // The sum has 64 bits, so a start near the top of 32 bits cannot wrap round to a low
          // page.
          const std::uint64_t number = start + byte * 8 + bit;
          if ((bits >> bit & 1) == 0) continue;
          if (number >= file_->page_count) {
            past_end = std::min(past_end, number);
            continue;
          }
          pages.push_back(static_cast<std::uint32_t>(number));
        }
      }
    };
    if (map.size() < 1) return damaged(*file_, what + " is empty");
    if (map.u8(0) == kUsageMapInline) {
      if (map.size() < kUsageMapBitmapOffset) return damaged(*file_, what + " is too short");
      add_bits(map.sub(kUsageMapBitmapOffset, map.size() - kUsageMapBitmapOffset),
               map.u32(kUsageMapStartOffset));
    } else if (map.u8(0) == kUsageMapReference) {
      // After the type byte come page numbers of 4 bytes: a map of 13 bytes has 3 of them, and a
      // remainder too short for another is ignored.
      for (std::size_t slot = 0; slot < (map.size() - 1) / 4; ++slot) {
        const std::uint32_t number = map.u32(1 + 4 * slot);
        // An unused slot lists no pages but keeps its place: slot 2 covers the pages from 2 *
        // kBitmapPagePages on, whether or not slots 0 and 1 are used.
        if (number == 0) continue;
        Result<ByteView> bitmap =
            page_of_type(*file_, number, kPageTypeUsageBitmap, [&] { return what; });
        if (!bitmap) return std::move(bitmap).error();
        add_bits(bitmap->sub(kBitmapPageDataOffset, kPageSize - kBitmapPageDataOffset),
                 std::uint64_t{slot} * kBitmapPagePages);
      }
    } else {
      return damaged(*file_, what + " has unknown type " + str(map.u8(0)));
    }
    if (past_end != UINT64_MAX) {
      return damaged(*file_, what + " lists page " + str(past_end) + ", past the file's " +
                                 str(file_->page_count) + " pages (truncated?)");
    }
    std::sort(pages.begin(), pages.end());
    // A page left in twice would have its rows read twice and upset the row count in read_rows.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
  }

  // The rows of every page of the owned-pages map. Each page must be one of this table's data
  // pages and each row is read once; the rows found must be as many as the definition counts.
  // (A page of another table in the map, a page copied into it, a damaged offset table or
  // overflow pointer would otherwise read as a shorter or longer table.)
  Status read_rows(ByteView tdef, Table& table) const {
    Result<std::vector<std::uint32_t>> pages = owned_pages(tdef.u32(kTdefOwnedMapOffset));
    if (!pages) return std::move(pages).error();
    std::unordered_set<std::uint32_t> moved_rows;  // pg_rows of the bodies of overflow rows
    for (const std::uint32_t number : *pages) {
      // owned_pages lets through only numbers below page_count, so this range lies inside the
      // file; the page's type is left to check_owner.
      const ByteView page = file_->all().sub(std::size_t{number} * kPageSize, kPageSize);
      if (Status owned = check_owner(page, number, table); !owned) return owned;
      Result<SlotTable> slots = SlotTable::of(*file_, page, number);
      if (!slots) return std::move(slots).error();
      for (std::uint16_t slot = 0; slot < slots->count(); ++slot) {
        // Deleted rows are located too. Each call compares a row only with the one before it, so
        // skipping a slot would leave a break in the order unnoticed.
        Result<RowLocation> row = slots->location(*file_, slot);
        if (!row) return std::move(row).error();
        const std::uint16_t entry = slots->entry(slot);
        // Tested before the overflow flag. The body of a moved row carries this flag, so it is
        // passed over in its own slot and enters the table through its stub.
        if ((entry & kRowFlagDeleted) != 0) continue;
        if ((entry & kRowFlagOverflow) != 0) {
          row = follow_overflow(*row, table.definition_page_, moved_rows);
          if (!row) return std::move(row).error();
        }
        // A row without bytes is left out, and so does not count towards the total compared below.
        if (row->begin != row->end) table.rows_.push_back(*row);
      }
    }
    // The count comes last, when stubs have been replaced by their bodies and deleted rows
    // dropped; one row too many or too few fails the whole load.
    const std::uint32_t counted = tdef.u32(kTdefRowCountOffset);
    if (table.rows_.size() != counted) {
      return damaged(*file_, what_ + " (page " + str(table.definition_page_) + ") counts " +
                                 str(counted) + " rows, but its data pages hold " +
                                 str(table.rows_.size()));
    }
    return Done{};
  }

  Status check_owner(ByteView page, std::uint32_t number, const Table& table) const {
    const auto listed = [&] {
      return "page " + str(number) + ", in the page map of table " + to_utf8(table.name_) + ", ";
    };
    if (page.u8(0) != kPageTypeData) {
      return damaged(*file_, listed() + "is a " + page_kind(page.u8(0)) + ", not a data page");
    }
    const std::uint32_t owner = page.u32(kDataPageOwnerOffset);
    // A long-value page has the type of a data page and differs by this owner value. Testing it
    // first gives a clearer message than the mismatch below would.
    if (owner == kLongValuePageOwner) {
      return damaged(*file_, listed() + "is a long-value page, not a data page of the table");
    }
    if (owner != table.definition_page_) {
      return damaged(*file_, listed() + "belongs to the table defined on page " + str(owner) +
                                 ", not to this one (page " + str(table.definition_page_) + ")");
    }
    return Done{};
  }

  // An overflow stub holds a pointer to the row's body; a body may itself be another stub. The
  // body is marked as moved, so that the scan skips it in its own slot, and only one stub leads
  // to it: otherwise it would be read twice.
  Result<RowLocation> follow_overflow(RowLocation stub, std::uint32_t definition_page,
                                      std::unordered_set<std::uint32_t>& moved_rows) const {
    // The limit also ends a circle: a live stub that points to itself is followed kMaxOverflowHops
    // times and then reported.
    for (std::size_t hop = 0; hop < kMaxOverflowHops; ++hop) {
      const std::string what = what_ + ": an overflow row on page " + str(stub.page);
      const ByteView bytes = row_bytes(*file_, stub);
      if (bytes.size() < 4) return damaged(*file_, what + " has no pointer");
      // The first 4 bytes of the stub are the pointer, in the form pointed_row takes; further
      // bytes are ignored.
      const std::uint32_t pointer = bytes.u32(0);
      Result<RowLocation> target = pointed_row(*file_, pointer, [&] { return what; });
      if (!target) return target;
      const ByteView page = file_->all().sub(std::size_t{target->page} * kPageSize, kPageSize);
      // pointed_row has checked that this is a data page, but not whose; without this test a row
      // of another table could be read with this table's columns.
      if (page.u32(kDataPageOwnerOffset) != definition_page) {
        return damaged(*file_, what + " points to a page of another table");
      }
      // A RowLocation carries no flags, so the entry is read again from the page. pointed_row has
      // already checked that the slot exists.
      const std::uint16_t entry =
          page.u16(kDataPageRowOffsetsOffset + 2 * std::size_t{pointer & 0xFF});
      if ((entry & (kRowFlagOverflow | kRowFlagDeleted)) == kRowFlagOverflow) {
        stub = *target;
        continue;
      }
      const std::string body = " points to row " + str(pointer & 0xFF) + " of page " +
                               str(target->page) + ", which ";
      if ((entry & kRowFlagDeleted) == 0) {
        return damaged(*file_, what + body + "is not marked as moved (it would be read twice)");
      }
      // The pointer holds both page and slot and so identifies the row. The set is kept for the
      // whole table, so two stubs on different pages cannot share a body.
      if (!moved_rows.insert(pointer).second) {
        return damaged(*file_, what + body + "another overflow row points to as well");
      }
      return target;
    }
    return damaged(*file_, what_ + ": overflow rows point on too far");
  }

  std::shared_ptr<const PageFile> file_;
  std::string what_;
};

// ---- the database -------------------------------------------------------------------------------

namespace {

// Either of the two system flags is enough to hide a table. A Null in the Flags column arrives
// here as 0 and hides nothing.
bool is_user_table(std::uint16_t type, std::uint32_t flags) {
  return type == kCatalogTypeTable && (flags & (kCatalogFlagSystem | kCatalogFlagSystemOther)) == 0;
}

// The header page's fields, from the file's first bytes; messages begin with `label`.
Result<HeaderFields> read_header(std::span<const std::uint8_t> start, const std::string& label) {
  // A file shorter than a page is passed on at its own length, for decode_header_page to refuse
  // it.
  Result<HeaderFields> header = decode_header_page(start.first(std::min(start.size(), kPageSize)));
  if (header) return header;
  const Error& error = header.error();
  switch (error.code) {
    case ErrorCode::NotADatabase:
      return Error{error.code, label + ": not a Jet database (" + error.message + ")"};
    case ErrorCode::UnsupportedVersion:
      return Error{error.code, label + ": unsupported version (" + error.message + ")"};
    default:
      return Error{error.code, label + ": damaged: " + error.message};
  }
}

}  // namespace

// Since a file must be a whole number of pages, the longest that can be opened has kMaxPageCount -
// 1 of them.
constexpr std::size_t kMaxFileSize = std::size_t{kMaxPageCount} * kPageSize - 1;

// The header is decoded here only to turn away other files early; open_pages decodes it again from
// the complete bytes. The password is compared there too, so a wrong one is reported after the
// whole file has been read.
Result<Database> Database::open(const std::filesystem::path& file, std::u16string_view password) {
  Result<InputFile> input = InputFile::open(file);
  if (!input) return std::move(input).error();
  // The header first: a large file that is no database costs one page, not a read of it all.
  Result<std::vector<std::uint8_t>> start = input->read_start(kPageSize);
  if (!start) return std::move(start).error();
  if (Result<HeaderFields> header = read_header(*start, file.string()); !header) {
    return std::move(header).error();
  }
  Result<FileBytes> bytes = input->read_all(kMaxFileSize);
  if (!bytes) return std::move(bytes).error();
  return open_pages(std::make_shared<PageFile>(PageFile{std::move(*bytes), 0, file.string()}),
                    password);
}

Result<Database> Database::open_bytes(std::span<const std::uint8_t> bytes,
                                      std::u16string_view password, std::string label) {
  // Tested before copy_of, so that an oversized input is not copied first.
  if (bytes.size() > kMaxFileSize) {
    return Error{ErrorCode::Damaged, label + ": damaged: larger than a database can hold"};
  }
  // The database works on its own copy, so the caller may change or free `bytes` afterwards, and
  // decryption does not touch them.
  return open_pages(std::make_shared<PageFile>(
                        PageFile{FileBytes::copy_of(bytes), 0, std::move(label)}),
                    password);
}

const std::string& Database::label() const noexcept { return file_->label; }
std::size_t Database::size() const noexcept { return file_->size(); }

Result<Database> Database::open_pages(std::shared_ptr<PageFile> file,
                                      std::u16string_view password) {
  Result<HeaderFields> header = read_header(file->bytes.bytes(), file->label);
  if (!header) return std::move(header).error();
  // Comes before page_count is computed, as the division would silently drop a partial page: 10000
  // bytes are 2 pages and 1808 bytes over.
  if (file->size() % kPageSize != 0) {
    return damaged(*file, "its length of " + str(file->size()) +
                              " bytes is not a whole number of 4096-byte pages (truncated?)");
  }
  // A database without a password opens whatever `password` holds. Otherwise the two must match
  // unit by unit, case included.
  if (!header->password.empty() && header->password != password) {
    // A password nobody set, decoded with a damaged date's mask, is damage, not a wrong password.
    if (!header->password_padded) {
      return damaged(*file, "the password field in the header (page 0) does not decode: it or "
                            "the creation date that masks it is damaged");
    }
    return Error{
        ErrorCode::WrongPassword,
        file->label + (password.empty() ? ": the database has a password and none was given"
                                        : ": wrong database password")};
  }
  // Must be set before the loop below and before the catalog is loaded, as both go by it.
  file->page_count = static_cast<std::uint32_t>(file->size() / kPageSize);
  if (header->database_key != 0) {
    // Only an encrypted database asks for writable bytes; any other keeps its mapping read-only
    // and unchanged.
    Result<std::span<std::uint8_t>> pages = file->bytes.make_writable();
    if (!pages) return Error{ErrorCode::FileUnreadable, file->label + ": " + pages.error().message};
    // Starts at 1: the header page is not encrypted with a page key. The XOR works in place, so a
    // second run would encrypt the pages again.
    for (std::uint32_t number = 1; number < file->page_count; ++number) {
      // Each page has a key of its own: with the database key 0x11223344, page 2 uses 0x11223346,
      // as four little-endian bytes.
      rc4_xor(le_bytes(header->database_key ^ number),
              pages->subspan(std::size_t{number} * kPageSize, kPageSize));
    }
  }

  Database database;
  database.file_ = std::move(file);
  // The catalog is stored like any other table, at a fixed definition page, so the same loader
  // reads it and applies the same checks.
  Result<Table> catalog =
      TableLoader(database.file_).load(std::u16string(kCatalogName), kCatalogDefinitionPage);
  if (!catalog) return std::move(catalog).error();
  const ColumnInfo* id = catalog->find_column(u"Id");
  const ColumnInfo* name = catalog->find_column(u"Name");
  const ColumnInfo* type = catalog->find_column(u"Type");
  const ColumnInfo* flags = catalog->find_column(u"Flags");
  auto fixed = [](const ColumnInfo* column, std::uint8_t column_type, std::uint16_t size) {
    return column && column->type == column_type && column->is_fixed() && column->length == size;
  };
  // The loop below reads Id and Flags with u32(0) and Type with u16(0), so their types and widths
  // are settled here once instead of in each row.
  if (!fixed(id, kColumnTypeLong, 4) || !fixed(type, kColumnTypeInteger, 2) ||
      !fixed(flags, kColumnTypeLong, 4) || !name || name->type != kColumnTypeText) {
    return damaged(*database.file_,
                   "the catalog (MSysObjects) lacks its Id, Name, Type or Flags column");
  }
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint32_t> definition_pages;  // of every table in the catalog
  for (std::size_t row = 0; row < catalog->row_count(); ++row) {
    Result<TableRow> entry = catalog->row(row);
    if (!entry) return std::move(entry).error();
    const ValueReader values(*entry);
    ByteView id_bytes;
    ByteView type_bytes;
    ByteView flags_bytes;
    // The three reads can share `scratch`: none of the columns is a long value, so it stays unused
    // and the views do not disturb one another.
    Result<bool> has_id = values.bytes(*id, scratch, id_bytes);
    Result<bool> has_type = values.bytes(*type, scratch, type_bytes);
    Result<bool> has_flags = values.bytes(*flags, scratch, flags_bytes);
    if (!has_id) return std::move(has_id).error();
    if (!has_type) return std::move(has_type).error();
    if (!has_flags) return std::move(has_flags).error();
    // An entry without an Id or a Type cannot be placed and is skipped, while missing flags count
    // as 0.
    if (!*has_id || !*has_type) continue;
    const std::uint16_t object_type = type_bytes.u16(0);
    const std::uint32_t object_flags = *has_flags ? flags_bytes.u32(0) : 0;
    // Only the low 24 bits of an Id are the page number: 0x0100002A gives page 42.
    const std::uint32_t definition_page = id_bytes.u32(0) & kTableIdPageMask;
    // Noted before the filters below, so that system tables and tables without a name take part in
    // the search for duplicates after the loop.
    if (object_type == kCatalogTypeTable) definition_pages.push_back(definition_page);
    if (!is_user_table(object_type, object_flags)) continue;
    std::u16string object_name;
    Result<bool> has_name = entry->append_text(*name, object_name);
    if (!has_name) return std::move(has_name).error();
    if (!*has_name) continue;
    // The two lists stay in step, one entry each per user table. The name is copied into the first
    // before it is moved into the second.
    database.tables_.push_back({object_name, definition_page});
    database.table_names_.push_back(std::move(object_name));
  }
  // Each table, system tables too, has a definition page of its own: a damaged Id could
  // otherwise make one table read as another.
  std::sort(definition_pages.begin(), definition_pages.end());
  const auto twice = std::adjacent_find(definition_pages.begin(), definition_pages.end());
  if (twice != definition_pages.end()) {
    return damaged(*database.file_,
                   "the catalog lists two tables defined on page " + str(*twice));
  }
  return database;
}

// Compares names exactly and goes through the whole list even after a match, since a second table
// of the same name would leave it open which one is meant.
Result<Table> Database::table(std::u16string_view name) const {
  const CatalogTable* found = nullptr;
  for (const CatalogTable& entry : tables_) {
    if (entry.name != name) continue;
    if (found) return damaged(*file_, "the catalog lists table " + to_utf8(name) + " twice");
    found = &entry;
  }
  if (!found) {
    return Error{ErrorCode::TableMissing, file_->label + ": has no table " + to_utf8(name)};
  }
  // Each call reads the definition and the row list afresh; nothing is cached. The Table shares
  // ownership of the PageFile, so it stays usable after the Database is gone.
  return TableLoader(file_).load(found->name, found->definition_page);
}

}  // namespace velkaro::jet
