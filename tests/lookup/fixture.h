#pragma once
// Dictionary stores for the lookup tests, built from a few rows written out in the test.

#include <optional>
#include <string>
#include <vector>

#include "dictionary/store.h"

namespace velkaro::lookup::testing {

// A field in a fixture row: nullopt is Null.
using Cell = std::optional<std::u16string>;

struct FixtureRow {
  Cell glyph;
  Cell notes;
  Cell reading;
  Cell examples;
  Cell sources;
};

inline dictionary::Store make_store(const std::vector<FixtureRow>& rows) {
  std::array<dictionary::Column, dictionary::kFieldCount> columns;
  const auto append = [](dictionary::Column& column, const Cell& cell) {
    column.append(cell ? dictionary::FieldValue(*cell) : dictionary::FieldValue::null());
  };
  const auto column = [&columns](dictionary::Field field) -> dictionary::Column& {
    return columns[static_cast<std::size_t>(field)];
  };
  for (const FixtureRow& row : rows) {
    append(column(dictionary::Field::Glyph), row.glyph);
    append(column(dictionary::Field::Notes), row.notes);
    append(column(dictionary::Field::Reading), row.reading);
    append(column(dictionary::Field::Examples), row.examples);
    append(column(dictionary::Field::Sources), row.sources);
  }
  return dictionary::Store(std::move(columns));
}

}  // namespace velkaro::lookup::testing
