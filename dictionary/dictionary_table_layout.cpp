// SPDX-License-Identifier: GPL-3.0-or-later
// Table 表1 as the tools write it.

#include "dictionary/dictionary_table_layout.h"

#include <string>

namespace velkaro::dictionary {

jet::ColumnType column_type(Field field) noexcept {
  return field == Field::Glyph || field == Field::Reading ? jet::ColumnType::Text
                                                          : jet::ColumnType::Memo;
}

jet::TableLayout dictionary_table_layout() {
  jet::TableLayout table{std::u16string(kTableName), {}};
  for (const Field field : kAllFields) {
    table.columns.push_back({std::u16string(field_name(field)), column_type(field)});
  }
  return table;
}

}  // namespace velkaro::dictionary
