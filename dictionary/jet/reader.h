#pragma once
// Read-only access to a Jet 4 (Access 2000-2003) database: the header and its password, the
// catalog, a table's columns, and its rows in table order with TEXT and MEMO values exactly as
// stored. The whole file is read once; every offset, length and page number taken from it is
// checked, so a damaged file gives an error naming what is wrong and where, never a crash.
// Every error message begins with the file's name and never contains the password.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dictionary/jet/bytes.h"

namespace velkaro::jet {

struct PageFile;  // the file's pages, decoded, shared by a database and its tables

// One column of a table, as its definition describes it.
struct ColumnInfo {
  std::u16string name;
  std::uint8_t type = 0;             // kColumnType*
  std::uint8_t flags = 0;            // kColumnFlag*
  std::uint16_t number = 0;          // bit in the null mask
  std::uint16_t variable_index = 0;  // slot in the variable-offset table (variable columns)
  std::uint16_t fixed_offset = 0;    // place in the fixed area (fixed columns)
  std::uint16_t length = 0;          // bytes of a fixed column; maximum bytes of a TEXT

  bool is_fixed() const noexcept;
  bool is_text() const noexcept;  // TEXT or MEMO
};

// Where a row's bytes lie, after any overflow pointer has been followed.
struct RowLocation {
  std::uint32_t page = 0;
  std::uint16_t begin = 0;
  std::uint16_t end = 0;
};

// The layout of one stored row: column count, null mask, fixed area and variable-offset table,
// each checked to lie inside the row.
class RowLayout {
 public:
  static std::optional<RowLayout> of(ByteView row, bool has_variable_columns) {
    const std::size_t length = row.size();
    if (length < 2) return std::nullopt;
    const std::uint16_t columns = row.u16(0);
    const std::size_t mask_size = (std::size_t{columns} + 7) / 8;
    if (length < 2 + mask_size) return std::nullopt;
    RowLayout layout(row, columns, length - mask_size);
    if (!has_variable_columns) {
      layout.fixed_end_ = layout.mask_at_;
      return layout;
    }
    if (length < 2 + mask_size + 4) return std::nullopt;
    layout.variable_count_ = row.u16(layout.mask_at_ - 2);
    if (length < 2 + mask_size + 4 + 2 * std::size_t{layout.variable_count_}) return std::nullopt;
    layout.end_of_data_at_ = layout.mask_at_ - 4 - 2 * std::size_t{layout.variable_count_};
    layout.fixed_end_ = layout.variable_offset(0);
    if (layout.fixed_end_ < 2 || layout.fixed_end_ > layout.end_of_data_at_) return std::nullopt;
    return layout;
  }

  bool present(const ColumnInfo& column) const noexcept {
    return column.number < columns_ &&
           (row_.u8(mask_at_ + column.number / 8) >> (column.number % 8) & 1) != 0;
  }

  // The bytes of a present, non-boolean column, or nullopt when they lie outside their area.
  // A variable column beyond the row's slot count is Null (added after the row was written):
  // `null` is set then.
  std::optional<ByteView> field(const ColumnInfo& column, bool& null) const noexcept {
    null = false;
    if (column.is_fixed()) {
      const std::size_t begin = 2 + std::size_t{column.fixed_offset};
      if (begin + column.length > fixed_end_) return std::nullopt;
      return row_.sub(begin, column.length);
    }
    if (column.variable_index >= variable_count_) {
      null = true;
      return ByteView();
    }
    const std::size_t begin = variable_offset(column.variable_index);
    const std::size_t end = variable_offset(column.variable_index + 1u);
    if (begin < 2 || begin > end || end > end_of_data_at_) return std::nullopt;
    return row_.sub(begin, end - begin);
  }

 private:
  RowLayout(ByteView row, std::uint16_t columns, std::size_t mask_at)
      : row_(row), columns_(columns), mask_at_(mask_at) {}

  // Offset of variable slot `slot`; slot variable_count_ is the end of the variable data.
  std::size_t variable_offset(std::size_t slot) const noexcept {
    return row_.u16(mask_at_ - 4 - 2 * slot);
  }

  ByteView row_;
  std::uint16_t columns_;
  std::size_t mask_at_;
  std::uint16_t variable_count_ = 0;
  std::size_t end_of_data_at_ = 0;
  std::size_t fixed_end_ = 0;
};

class Table;

// One row of a table, its layout read once, for reading several of its values.
class TableRow {
 public:
  // As Table::append_text and Table::stored_size for this row.
  Result<bool> append_text(const ColumnInfo& column, std::u16string& out) const;
  Result<std::optional<std::size_t>> stored_size(const ColumnInfo& column) const;

 private:
  friend class Table;
  friend class ValueReader;
  TableRow(const Table& table, std::size_t index, RowLayout layout) noexcept
      : table_(&table), index_(index), layout_(layout) {}
  const Table* table_;
  std::size_t index_;
  RowLayout layout_;
};

class Table {
 public:
  // Holds the place of every row: moved, never copied.
  Table(Table&&) noexcept = default;
  Table& operator=(Table&&) noexcept = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::u16string& name() const noexcept { return name_; }
  // In column-number order, deleted columns left out.
  const std::vector<ColumnInfo>& columns() const noexcept { return columns_; }
  // The column with exactly this name, or nullptr.
  const ColumnInfo* find_column(std::u16string_view name) const noexcept;

  // Rows in table order: data pages in page order, slots in slot order, deleted rows left out,
  // a moved row in the slot of its overflow pointer. As many as the table's definition counts:
  // a table whose pages hold more or fewer is refused as damaged.
  std::size_t row_count() const noexcept { return rows_.size(); }

  // Row `row` (< row_count()), for reading its values. Damaged when its layout is broken.
  Result<TableRow> row(std::size_t index) const;

  // The value of a TEXT or MEMO `column` in row `row` (< row_count()): false for Null, or true
  // with the text's code units appended to `out`.
  Result<bool> append_text(std::size_t row, const ColumnInfo& column, std::u16string& out) const;
  // The bytes that value takes as stored, found without following a long value: at least its
  // number of code units. nullopt for Null.
  Result<std::optional<std::size_t>> stored_size(std::size_t row, const ColumnInfo& column) const;
  // The value as an owned text (nullopt = Null).
  Result<std::optional<std::u16string>> text(std::size_t row, const ColumnInfo& column) const;

 private:
  friend class Database;
  friend class TableLoader;
  Table() = default;
  friend class TableRow;
  friend class ValueReader;
  std::shared_ptr<const PageFile> file_;
  std::u16string name_;
  std::uint32_t definition_page_ = 0;
  bool has_variable_columns_ = false;
  std::vector<ColumnInfo> columns_;
  std::vector<RowLocation> rows_;
};

class Database {
 public:
  // Opens `file` with `password` (ignored when the file has none). Error codes: FileMissing,
  // FileUnreadable, NotADatabase (also for a folder, FIFO, device or socket, which are never
  // opened), UnsupportedVersion, WrongPassword, Damaged. The header is checked before the rest
  // of the file is read.
  static Result<Database> open(const std::filesystem::path& file, std::u16string_view password);
  // The same over bytes in memory; `label` names them in messages.
  static Result<Database> open_bytes(std::span<const std::uint8_t> bytes,
                                     std::u16string_view password, std::string label);

  // The name used in messages (the path as given).
  const std::string& label() const noexcept;
  // The file's length in bytes.
  std::size_t size() const noexcept;

  // The user tables, in catalog order.
  const std::vector<std::u16string>& table_names() const noexcept { return table_names_; }

  // A user table by its exact name. TableMissing if there is none.
  Result<Table> table(std::u16string_view name) const;

 private:
  struct CatalogTable {
    std::u16string name;
    std::uint32_t definition_page;
  };
  static Result<Database> open_pages(std::shared_ptr<PageFile> file, std::u16string_view password);

  std::shared_ptr<const PageFile> file_;
  std::vector<CatalogTable> tables_;
  std::vector<std::u16string> table_names_;
};

}  // namespace velkaro::jet
