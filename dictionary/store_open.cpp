// Store::open: table 表1 of the dictionary file read into the five column buffers.

#include <string>

#include "dictionary/jet/reader.h"
#include "dictionary/jet/utf8.h"
#include "dictionary/store.h"

namespace velkaro::dictionary {

Result<Store> Store::open(const std::filesystem::path& program_folder,
                          std::u16string_view password) {
  return open_file(dictionary_path(program_folder), password);
}

Result<Store> Store::open_file(const std::filesystem::path& file, std::u16string_view password) {
  Result<jet::Database> database = jet::Database::open(file, password);
  if (!database) return std::move(database).error();
  Result<jet::Table> table = database->table(kTableName);
  if (!table) return std::move(table).error();

  std::array<const jet::ColumnInfo*, kFieldCount> sources{};
  for (const Field field : kAllFields) {
    const jet::ColumnInfo* column = table->find_column(field_name(field));
    const std::string name = jet::to_utf8(field_name(field));
    if (!column) {
      return Error{ErrorCode::FieldMissing,
                   database->label() + ": table 表1 has no field " + name};
    }
    if (!column->is_text()) {
      return Error{ErrorCode::Damaged, database->label() + ": field " + name +
                                           " of table 表1 is not a TEXT or MEMO field"};
    }
    sources[static_cast<std::size_t>(field)] = column;
  }

  // Each buffer is reserved at its exact size first, so loading never holds a grown copy.
  // Every code unit takes at least one byte of its own in the file: more units than bytes
  // means values that share their storage, which only a damaged (or hostile) file has.
  const std::size_t rows = table->row_count();
  std::array<Column, kFieldCount> columns;
  std::size_t all_units = 0;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    std::size_t units = 0;
    for (std::size_t row = 0; row < rows && all_units + units <= database->size(); ++row) {
      Result<std::optional<std::size_t>> length = table->text_length(row, *sources[field]);
      if (!length) return std::move(length).error();
      units += length->value_or(0);
    }
    all_units += units;
    if (all_units > database->size()) {
      return Error{ErrorCode::Damaged, database->label() +
                                           ": damaged: the texts of table 表1 are larger than "
                                           "the file (rows share their values' storage)"};
    }
    columns[field].reserve(rows, units);
  }
  std::u16string text;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      text.clear();
      Result<bool> present = table->append_text(row, *sources[field], text);
      if (!present) return std::move(present).error();
      columns[field].append(*present ? FieldValue(text) : FieldValue::null());
    }
  }
  return Store(std::move(columns));
}

}  // namespace velkaro::dictionary
