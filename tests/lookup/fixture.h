// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dictionary stores for the lookup tests, built from a few rows written out in the test.

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "dictionary/store.h"
#include "tests/support/temporary_folder.h"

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

// Where a test's store comes from: rows put straight into the column buffers, or a dictionary
// file made by the writer and opened the way the program opens it.
enum class StoreSource { Memory, WriterFile };
inline constexpr std::array<StoreSource, 2> kStoreSources = {StoreSource::Memory,
                                                            StoreSource::WriterFile};
inline const char* name_of(StoreSource source) {
  return source == StoreSource::Memory ? "in memory" : "writer-made file";
}

inline dictionary::Store make_store_from_file(const std::vector<FixtureRow>& rows) {
  const jet::TableLayout table = dictionary::dictionary_table_layout();
  std::vector<std::vector<jet::Cell>> cells;
  for (const FixtureRow& row : rows) {
    cells.push_back({row.glyph, row.notes, row.reading, row.examples, row.sources});
  }
  const velkaro::testing::TemporaryFolder folder("lookup-test");
  const std::filesystem::path file = folder.path() / "fixture.mdb";
  const std::u16string password = u"fixture";
  const Status written = jet::write_database_file(file, table, cells, {password});
  if (!written) throw std::runtime_error("writing the fixture: " + written.error().message);
  Result<dictionary::Store> store = dictionary::Store::open_file(file, password);
  if (!store) throw std::runtime_error("opening the fixture: " + store.error().message);
  return std::move(store).value();
}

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

inline dictionary::Store make_store(const std::vector<FixtureRow>& rows, StoreSource source) {
  return source == StoreSource::Memory ? make_store(rows) : make_store_from_file(rows);
}

}  // namespace velkaro::lookup::testing
