// SPDX-License-Identifier: GPL-3.0-or-later
// Table 表1 of a dictionary file: finding its five fields by name.

#include "dictionary/dictionary_table.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"

namespace velkaro::dictionary {

#ifndef VELKARO_BYTES_ONLY
Result<DictionaryTable> open_dictionary_table(const std::filesystem::path& file,
                                              std::u16string_view password,
                                              jet::LongValueCheck check) {
  return open_dictionary_table(jet::Database::open(file, password), check);
}
#endif

Result<DictionaryTable> open_dictionary_table(Result<jet::Database> database,
                                              jet::LongValueCheck check) {
  if (!database) return std::move(database).error();
  Result<jet::Table> table = database->table(kTableName, check);
  if (!table) return std::move(table).error();

  DictionaryTable dictionary{std::move(*table), {}};
  const std::vector<jet::ColumnDefinition>& columns = dictionary.table.columns();
  for (const Field field : kAllFields) {
    const jet::ColumnDefinition* column = dictionary.table.find_column(field_name(field));
    const std::string name = to_utf8(field_name(field));
    if (!column) {
      return Error{ErrorCode::FieldMissing, database->label() + ": table 表1 has no field " + name};
    }
    if (std::count_if(columns.begin(), columns.end(), [&](const jet::ColumnDefinition& other) {
          return other.name == column->name;
        }) > 1) {
      return Error{ErrorCode::Damaged,
                   database->label() + ": damaged: table 表1 has two fields named " + name};
    }
    if (!column->is_text()) {
      return Error{ErrorCode::Damaged, database->label() + ": field " + name +
                                           " of table 表1 is not a TEXT or MEMO field"};
    }
    dictionary.columns[static_cast<std::size_t>(field)] =
        static_cast<std::size_t>(column - columns.data());
  }
  return dictionary;
}

}  // namespace velkaro::dictionary
