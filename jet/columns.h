// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One column of a table, as its definition describes it: its name, type and where a row keeps
// its value.

#include <cstdint>
#include <string>

#include "jet/format.h"

namespace velkaro::jet {

struct ColumnInfo {
  std::u16string name;
  std::uint8_t type = 0;             // kColumnType*
  std::uint8_t flags = 0;            // kColumnFlag*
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
};

}  // namespace velkaro::jet
