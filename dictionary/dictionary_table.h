// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Table 表1 of a dictionary file opened and its five fields found by name, which the store loads
// and `velkaro-dict export` prints. (How the tools write it: dictionary_table_layout.h.)

#include <array>
#include <cstddef>
#ifndef VELKARO_BYTES_ONLY
#include <filesystem>
#endif
#include <string_view>

#include "base/result.h"
#include "jet/database.h"
#include "dictionary/store.h"

namespace velkaro::dictionary {

struct DictionaryTable {
  jet::Table table;
  std::array<std::size_t, kFieldCount> columns{};  // index in table.columns() of each Field

  const jet::ColumnDefinition& column(Field field) const {
    return table.columns()[columns[static_cast<std::size_t>(field)]];
  }
};

// Opens `file` with `password` and finds table 表1 and its five TEXT or MEMO fields, in any
// order and whatever stands between them, the table's long values checked as `check` says.
// Errors name the file and, for a missing field, the field.
#ifndef VELKARO_BYTES_ONLY
Result<DictionaryTable> open_dictionary_table(
    const std::filesystem::path& file, std::u16string_view password,
    jet::LongValueCheck check = jet::LongValueCheck::AtLoad);
#endif
// The same in an open database (or the error of its open).
Result<DictionaryTable> open_dictionary_table(
    Result<jet::Database> database, jet::LongValueCheck check = jet::LongValueCheck::AtLoad);

}  // namespace velkaro::dictionary
