// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A table's definition (TDEF), as its pages join it: the header with the row count and the
// row pointers of the usage maps, the column entries and names, and after the indexes the
// long-value usage maps of single columns. Read and written here; reading the pages it points
// to is the table's (table.h).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/column_definition.h"

namespace velkaro::jet {

// A column's own long-value usage map: its values lie only on the pages of that map.
struct LongValueMapEntry {
  std::uint16_t column = 0;     // its number
  std::uint32_t owned_map = 0;  // pg_rows of its owned-pages and free-space maps
  std::uint32_t free_map = 0;
};

struct TableDefinition {
  std::uint8_t table_type = kTableTypeUser;
  std::uint32_t row_count = 0;
  std::uint16_t max_columns = 0;
  std::uint16_t variable_columns = 0;
  std::uint32_t owned_map = 0;  // pg_row of the owned-pages usage map
  std::uint32_t free_map = 0;   // pg_row of the free-space usage map
  std::vector<ColumnDefinition> columns;  // in column-number order
  std::vector<LongValueMapEntry> long_value_maps;

  // The definition in `tdef` (its pages joined). Damaged errors whose message follows the
  // definition's name: "claims 300 columns and 0 indexes", "ends inside its column names", ...
  static Result<TableDefinition> read(ByteView tdef);

  // A definition of `columns`, of which only the names, types and extra flags count: numbered
  // in order, each given the flags and length of its type, the fixed ones placed one after the
  // other in the fixed area and the variable ones given slots in order.
  static TableDefinition of(std::uint8_t table_type, std::vector<ColumnDefinition> columns);

  // The bytes of the fixed area of a row.
  std::size_t fixed_size() const noexcept;
  // The column named `name`, or nullptr.
  const ColumnDefinition* find(std::u16string_view name) const noexcept;

  // One definition page; InvalidInput when the definition does not fit one.
  Result<Bytes> write() const;
};

}  // namespace velkaro::jet
