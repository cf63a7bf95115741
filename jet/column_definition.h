// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One column of a table as its definition stores it: the 25-byte column entry (type, number,
// slot, place in the fixed area, length, flags), read and written here, and its name, which the
// table definition keeps after all entries.

#include <cstdint>
#include <string>

#include "jet/bytes.h"
#include "jet/format.h"

namespace velkaro::jet {

struct ColumnDefinition {
  std::u16string name;
  std::uint8_t type = 0;             // kColumnType*
  std::uint8_t flags = 0;            // kColumnFlag*
  std::uint8_t extra_flags = 0;      // kColumnExtraFlag*
  std::uint16_t number = 0;          // bit in the null mask
  std::uint16_t variable_index = 0;  // slot in the variable-offset table (variable columns)
  std::uint16_t fixed_offset = 0;    // place in the fixed area (fixed columns)
  std::uint16_t length = 0;          // bytes of a fixed column; maximum bytes of a TEXT

  bool is_fixed() const noexcept { return (flags & kColumnFlagFixed) != 0; }
  bool is_text() const noexcept {  // TEXT or MEMO
    return type == kColumnTypeText || type == kColumnTypeMemo;
  }
  bool is_long_value() const noexcept {  // MEMO or OLE: a header in the row, the bytes elsewhere
    return type == kColumnTypeMemo || type == kColumnTypeOle;
  }

  // The entry's fields, the name left empty.
  static ColumnDefinition read(FixedBytes<kColumnEntrySize> entry) noexcept {
    ColumnDefinition column;
    column.type = entry.u8<kColumnTypeOffset>();
    column.flags = entry.u8<kColumnFlagsOffset>();
    column.extra_flags = entry.u8<kColumnExtraFlagsOffset>();
    column.number = entry.u16<kColumnNumberOffset>();
    column.variable_index = entry.u16<kColumnVariableIndexOffset>();
    column.fixed_offset = entry.u16<kColumnFixedOffsetOffset>();
    column.length = entry.u16<kColumnLengthOffset>();
    return column;
  }

  // Appends the entry, with the values every file seen has in its unknown fields.
  void write(Bytes& out) const {
    const std::size_t at = out.size();
    out.resize(at + kColumnEntrySize, 0);
    const std::span<std::uint8_t> entry = std::span(out).subspan(at, kColumnEntrySize);
    entry[kColumnTypeOffset] = type;
    put_u32(entry, kColumnUnknownConstantOffset, kTdefUnknownConstant);
    put_u16(entry, kColumnNumberOffset, number);
    put_u16(entry, kColumnVariableIndexOffset, variable_index);
    put_u16(entry, kColumnNumberAgainOffset, number);
    if (is_text()) put_u16(entry, kColumnSortOrderOffset, kSortOrderGeneral);
    entry[kColumnFlagsOffset] = flags;
    entry[kColumnExtraFlagsOffset] = extra_flags;
    put_u16(entry, kColumnFixedOffsetOffset, fixed_offset);
    put_u16(entry, kColumnLengthOffset, length);
  }
};

}  // namespace velkaro::jet
