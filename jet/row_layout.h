// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the reader: how one stored row is laid out (column count, null mask, fixed area,
// variable-offset table), and the bytes it holds for a column. table.h includes it only because
// a TableRow keeps its row's layout.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jet/bytes.h"
#include "jet/columns.h"

namespace velkaro::jet {

// What a row holds for one column: its bytes, Null, or a place outside the row (damage).
class FieldBytes {
 public:
  static constexpr FieldBytes of(ByteView bytes) noexcept { return {bytes, Kind::Bytes}; }
  static constexpr FieldBytes null() noexcept { return {ByteView(), Kind::Null}; }
  static constexpr FieldBytes outside_its_row() noexcept {
    return {ByteView(), Kind::OutsideItsRow};
  }

  constexpr bool is_null() const noexcept { return kind_ == Kind::Null; }
  constexpr bool is_outside_its_row() const noexcept { return kind_ == Kind::OutsideItsRow; }
  // The bytes, when the row holds them.
  ByteView bytes() const noexcept {
    assert(kind_ == Kind::Bytes);
    return bytes_;
  }

 private:
  enum class Kind : std::uint8_t { Bytes, Null, OutsideItsRow };
  constexpr FieldBytes(ByteView bytes, Kind kind) noexcept : bytes_(bytes), kind_(kind) {}
  ByteView bytes_;
  Kind kind_;
};

// The layout of one stored row, each part checked to lie inside the row.
class RowLayout {
 public:
  // nullopt when the parts do not fit in the row.
  static std::optional<RowLayout> of(ByteView row, bool has_variable_columns) noexcept {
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

  // The bytes of a non-boolean column. Null when the null mask leaves it out, and for a variable
  // column beyond the row's slot count (added after the row was written).
  FieldBytes field(const ColumnInfo& column) const noexcept {
    if (!present(column)) return FieldBytes::null();
    if (column.is_fixed()) {
      const std::size_t begin = 2 + std::size_t{column.fixed_offset};
      if (begin + column.length > fixed_end_) return FieldBytes::outside_its_row();
      return FieldBytes::of(row_.sub(begin, column.length));
    }
    if (column.variable_index >= variable_count_) return FieldBytes::null();
    const std::size_t begin = variable_offset(column.variable_index);
    const std::size_t end = variable_offset(column.variable_index + 1u);
    if (begin < 2 || begin > end || end > end_of_data_at_) return FieldBytes::outside_its_row();
    return FieldBytes::of(row_.sub(begin, end - begin));
  }

 private:
  RowLayout(ByteView row, std::uint16_t columns, std::size_t mask_at) noexcept
      : row_(row), columns_(columns), mask_at_(mask_at) {}

  bool present(const ColumnInfo& column) const noexcept {
    return column.number < columns_ &&
           (row_.u8(mask_at_ + column.number / 8) >> (column.number % 8) & 1) != 0;
  }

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

}  // namespace velkaro::jet
