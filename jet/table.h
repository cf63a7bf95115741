// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A table as its definition describes it (its columns, and its pages
// through its usage map), and its rows in table order with each TEXT and MEMO value exactly as
// stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/column_definition.h"
#include "jet/pages.h"
#include "jet/row_layout.h"
#include "jet/values.h"

namespace velkaro::jet {

class Table;

// Who checks the long values of a table's rows: Table::load, or the table's reader, which reads
// or claims every long value of every row with one LongValueClaims (TableRow::bytes and claim)
// and refuses the table at the first damage.
enum class LongValueCheck { AtLoad, ByReader };

// One row of a table, its layout read once, for reading several of its values.
class TableRow {
 public:
  // The bytes of `column` as stored, nullopt for Null; the pieces of a chained long value are
  // joined into `scratch`. Damaged when they lie outside the row or the long value is broken.
  Result<std::optional<ByteView>> bytes(const ColumnDefinition& column,
                                        std::vector<std::uint8_t>& scratch) const;
  // The same, with the rows of a long value claimed in `claims` (LongValueClaims::read).
  Result<std::optional<ByteView>> bytes(const ColumnDefinition& column,
                                        std::vector<std::uint8_t>& scratch,
                                        LongValueClaims& claims) const;
  // The long value of `column` checked and its rows claimed in `claims`, without reading it
  // (LongValueClaims::claim); nothing for Null or another kind of column.
  Status claim(const ColumnDefinition& column, LongValueClaims& claims) const;
  // As Table::append_text and Table::stored_size for this row.
  Result<bool> append_text(const ColumnDefinition& column, std::u16string& out) const;
  Result<std::optional<std::size_t>> stored_size(const ColumnDefinition& column) const;
  // append_text for bytes that bytes() gave for `column`.
  Result<bool> append_text(const ColumnDefinition& column, std::optional<ByteView> stored,
                           std::u16string& out) const;

 private:
  friend class Table;
  TableRow(const Table& table, std::size_t index, RowLayout layout) noexcept
      : table_(&table), index_(index), layout_(layout) {}
  Error damaged_value(const ColumnDefinition& column, const std::string& what) const;
  LongValueSlot long_value_slot(const ColumnDefinition& column, ByteView slot) const;
  Result<std::optional<ByteView>> read_bytes(const ColumnDefinition& column,
                                             std::vector<std::uint8_t>& scratch,
                                             LongValueClaims* claims) const;

  const Table* table_;
  std::size_t index_;
  RowLayout layout_;
};

class Table {
 public:
  // The table defined on page `definition_page` of `file`, named `name`: its definition, its
  // columns and the places of its rows, each checked, and its long values as `check` says.
  // (Database opens tables through it.)
  static Result<Table> load(std::shared_ptr<const PageFile> file, std::u16string name,
                            std::uint32_t definition_page,
                            LongValueCheck check = LongValueCheck::AtLoad);

  // Holds the place of every row: moved, never copied.
  Table(Table&&) noexcept = default;
  Table& operator=(Table&&) noexcept = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::u16string& name() const noexcept { return name_; }
  // In column-number order, deleted columns left out.
  const std::vector<ColumnDefinition>& columns() const noexcept { return columns_; }
  // The column with exactly this name, or nullptr.
  const ColumnDefinition* find_column(std::u16string_view name) const noexcept;

  // Rows in table order: data pages in page order, slots in slot order, deleted rows left out,
  // a moved row in the slot of its overflow pointer. As many as the table's definition counts:
  // a table whose pages hold more or fewer is refused as damaged.
  std::size_t row_count() const noexcept { return rows_.size(); }

  // Row `row` (< row_count()), for reading its values. Damaged when its layout is broken.
  Result<TableRow> row(std::size_t index) const;

  // The value of a TEXT or MEMO `column` in row `row` (< row_count()): false for Null, or true
  // with the text's code units appended to `out`.
  Result<bool> append_text(std::size_t row, const ColumnDefinition& column,
                           std::u16string& out) const;
  // The bytes that value takes as stored, found without following a long value: at least its
  // number of code units. nullopt for Null.
  Result<std::optional<std::size_t>> stored_size(std::size_t row,
                                                 const ColumnDefinition& column) const;
  // The value as an owned text (nullopt = Null).
  Result<std::optional<std::u16string>> text(std::size_t row, const ColumnDefinition& column) const;

  // Where the table's long values may lie.
  const LongValuePages& long_value_pages() const noexcept { return long_value_pages_; }

  // The file the table lies in.
  const PageFile& pages() const noexcept { return *file_; }
  // The same, shared: for a reader that keeps views of the file's bytes beyond the table.
  const std::shared_ptr<const PageFile>& shared_pages() const noexcept { return file_; }

 private:
  Table(std::shared_ptr<const PageFile> file, std::u16string name) noexcept
      : file_(std::move(file)), name_(std::move(name)) {}
  // Every long value of every row checked, and each long-value row claimed by one value only:
  // two values sharing a row, or a row of the table taken for a long value, is damage.
  Status claim_long_values() const;

  std::shared_ptr<const PageFile> file_;
  std::u16string name_;
  bool has_variable_columns_ = false;
  std::vector<ColumnDefinition> columns_;
  LongValuePages long_value_pages_;
  std::vector<RowLocation> rows_;
};

}  // namespace velkaro::jet
