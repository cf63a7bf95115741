// Store::open: table 表1 of the dictionary file read into the five column buffers.

#include <string>

#include "dictionary/dictionary_table.h"
#include "dictionary/store.h"

namespace velkaro::dictionary {

Result<Store> Store::open(const std::filesystem::path& program_folder,
                          std::u16string_view password) {
  return open_file(dictionary_path(program_folder), password);
}

Result<Store> Store::open_file(const std::filesystem::path& file, std::u16string_view password) {
  Result<DictionaryTable> dictionary = open_dictionary_table(file, password);
  if (!dictionary) return std::move(dictionary).error();
  const jet::Table& table = dictionary->table;

  // Each buffer is reserved first for the stored size of its values, a bound on their code
  // units, so loading never holds a grown copy (the unused part of a reservation is never
  // touched, so it costs no memory). Every stored byte has one value: stored sizes adding up to
  // more than the file means values that share their storage, which only a damaged (or
  // hostile) file has.
  const std::size_t rows = table.row_count();
  std::array<const jet::ColumnInfo*, kFieldCount> fields{};
  for (const Field field : kAllFields) {
    fields[static_cast<std::size_t>(field)] = &dictionary->column(field);
  }
  std::array<std::size_t, kFieldCount> units{};
  std::size_t all_units = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    Result<jet::TableRow> values = table.row(row);
    if (!values) return std::move(values).error();
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      Result<std::optional<std::size_t>> size = values->stored_size(*fields[field]);
      if (!size) return std::move(size).error();
      units[field] += size->value_or(0);
      all_units += size->value_or(0);
    }
    if (all_units > dictionary->file_size) {
      return Error{ErrorCode::Damaged, file.string() +
                                           ": damaged: the texts of table 表1 are larger than "
                                           "the file (rows share their values' storage)"};
    }
  }
  std::array<Column, kFieldCount> columns;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    columns[field].reserve(rows, units[field]);
  }
  for (std::size_t row = 0; row < rows; ++row) {
    Result<jet::TableRow> values = table.row(row);
    if (!values) return std::move(values).error();
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      Status appended = columns[field].append_written(
          [&](std::u16string& out) { return values->append_text(*fields[field], out); });
      if (!appended) return std::move(appended).error();
    }
  }
  return Store(std::move(columns));
}

}  // namespace velkaro::dictionary
