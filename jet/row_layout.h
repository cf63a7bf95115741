// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How one stored row is laid out (column count, fixed area, variable data, variable-offset
// table, null mask): read by RowLayout, written by RowLayout::Writer. table.h includes it only
// because a TableRow keeps its row's layout.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/bytes.h"
#include "jet/column_definition.h"

namespace velkaro::jet {

// What a row holds for one column: its bytes, Null, or a place outside the row (damage).
class FieldBytes {
 public:
  static constexpr FieldBytes of(ByteView bytes) noexcept { return {bytes, Kind::Stored}; }
  static constexpr FieldBytes null() noexcept { return {ByteView(), Kind::Null}; }
  static constexpr FieldBytes outside_its_row() noexcept {
    return {ByteView(), Kind::OutsideItsRow};
  }

  constexpr bool is_null() const noexcept { return kind_ == Kind::Null; }
  constexpr bool is_outside_its_row() const noexcept { return kind_ == Kind::OutsideItsRow; }
  // The bytes, when the row holds them.
  ByteView bytes() const noexcept {
    assert(kind_ == Kind::Stored);
    return bytes_;
  }

 private:
  enum class Kind : std::uint8_t { Stored, Null, OutsideItsRow };
  constexpr FieldBytes(ByteView bytes, Kind kind) noexcept : bytes_(bytes), kind_(kind) {}
  ByteView bytes_;
  Kind kind_;
};

// The layout of one stored row, each part checked to lie inside the row.
class RowLayout {
 public:
  // nullopt when the parts do not fit in the row.
  [[gnu::always_inline]] static std::optional<RowLayout> of(ByteView row,
                                                            bool has_variable_columns) noexcept {
    const Checked<std::uint16_t> columns = row.u16(0);
    if (!columns) return std::nullopt;
    const std::size_t length = row.size();
    const std::size_t mask_size = (std::size_t{*columns} + 7) / 8;
    if (length < 2 + mask_size) return std::nullopt;
    RowLayout layout(row, *columns, length - mask_size);
    if (!has_variable_columns) {
      layout.fixed_end_ = layout.mask_at_;
      return layout;
    }
    if (length < 2 + mask_size + 4) return std::nullopt;
    const Checked<std::uint16_t> variable_count = row.u16(layout.mask_at_ - 2);
    if (!variable_count) return std::nullopt;
    layout.variable_count_ = *variable_count;
    if (length < 2 + mask_size + 4 + 2 * std::size_t{layout.variable_count_}) return std::nullopt;
    layout.end_of_data_at_ = layout.mask_at_ - 4 - 2 * std::size_t{layout.variable_count_};
    const Checked<std::uint16_t> fixed_end = layout.variable_offset(0);
    if (!fixed_end) return std::nullopt;
    layout.fixed_end_ = *fixed_end;
    if (layout.fixed_end_ < 2 || layout.fixed_end_ > layout.end_of_data_at_) return std::nullopt;
    return layout;
  }

  // The bytes of a non-boolean column. Null when the null mask leaves it out, and for a variable
  // column beyond the row's slot count (added after the row was written).
  [[gnu::always_inline]] FieldBytes field(const ColumnDefinition& column) const noexcept {
    if (column.number >= columns_) return FieldBytes::null();
    const Checked<std::uint8_t> mask = row_.u8(mask_at_ + column.number / 8);
    if (!mask) return FieldBytes::outside_its_row();
    if ((*mask >> (column.number % 8) & 1) == 0) return FieldBytes::null();
    if (column.is_fixed()) {
      const std::size_t begin = 2 + std::size_t{column.fixed_offset};
      if (begin + column.length > fixed_end_) return FieldBytes::outside_its_row();
      return within(begin, begin + column.length);
    }
    if (column.variable_index >= variable_count_) return FieldBytes::null();
    const Checked<std::uint16_t> begin = variable_offset(column.variable_index);
    const Checked<std::uint16_t> end = variable_offset(column.variable_index + 1u);
    if (!begin || !end || *begin < 2 || *begin > *end || *end > end_of_data_at_) {
      return FieldBytes::outside_its_row();
    }
    return within(*begin, *end);
  }

  // Writes rows of one table: column count, fixed area, variable data, end-of-data offset, slot
  // offsets in reverse, slot count, null mask (bit set = value present).
  class Writer {
   public:
    Writer(std::size_t column_count, std::size_t fixed_size, std::size_t variable_count)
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

 private:
  RowLayout(ByteView row, std::uint16_t columns, std::size_t mask_at) noexcept
      : row_(row), columns_(columns), mask_at_(mask_at) {}

  FieldBytes within(std::size_t begin, std::size_t end) const noexcept {
    const Checked<ByteView> bytes = row_.sub(begin, end - begin);
    return bytes ? FieldBytes::of(*bytes) : FieldBytes::outside_its_row();
  }

  // Offset of variable slot `slot`; slot variable_count_ is the end of the variable data.
  Checked<std::uint16_t> variable_offset(std::size_t slot) const noexcept {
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
