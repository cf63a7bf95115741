// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for the reader's tests, made with the writer, and the tools to read them back whole or
// to damage them on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/format.h"
#include "jet/database.h"
#include "jet/writer.h"

namespace velkaro::jet::testing {

using Rows = std::vector<std::vector<Cell>>;

inline std::vector<std::uint8_t> make_file(const TableLayout& table, const Rows& rows,
                                           std::u16string password = u"") {
  WriteOptions options;
  options.password = std::move(password);
  Result<std::vector<std::uint8_t>> file = write_database(table, rows, options);
  EXPECT_TRUE(file) << (file ? "" : file.error().message);
  return file ? std::move(*file) : std::vector<std::uint8_t>();
}

inline Result<Database> open(const std::vector<std::uint8_t>& file,
                             std::u16string_view password = u"") {
  return Database::open_bytes(file, password, "test.mdb");
}

// Every TEXT and MEMO value of the table, row by row, in column order.
inline Result<Rows> read_all(const Database& database, std::u16string_view name) {
  Result<Table> table = database.table(name);
  if (!table) return std::move(table).error();
  Rows rows;
  for (std::size_t row = 0; row < table->row_count(); ++row) {
    rows.emplace_back();
    for (const ColumnDefinition& column : table->columns()) {
      Result<std::optional<std::u16string>> value = table->text(row, column);
      if (!value) return std::move(value).error();
      rows.back().push_back(std::move(*value));
    }
  }
  return rows;
}

// Byte offset of the UTF-16LE form of `text` in `file` (it must occur).
inline std::size_t offset_of(const std::vector<std::uint8_t>& file, std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  const auto found = std::search(file.begin(), file.end(), bytes.begin(), bytes.end());
  EXPECT_NE(found, file.end());
  return static_cast<std::size_t>(found - file.begin());
}

// The first page from `first` on of `type` whose field at offset 4 (a data page's owner) is
// `owner`, or any if owner is ~0.
inline std::uint32_t find_page(const std::vector<std::uint8_t>& file, std::uint8_t type,
                               std::uint32_t owner = ~0u, std::size_t first = 1) {
  for (std::size_t page = first; page < file.size() / kPageSize; ++page) {
    const std::uint8_t* bytes = file.data() + page * kPageSize;
    const std::uint32_t field =
        bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t{bytes[7]} << 24;
    if (bytes[0] == type && (owner == ~0u || field == owner))
      return static_cast<std::uint32_t>(page);
  }
  ADD_FAILURE() << "no such page";
  return 0;
}

inline void put_u16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value) {
  file.at(at) = static_cast<std::uint8_t>(value);
  file.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  put_u16(file, at, static_cast<std::uint16_t>(value));
  put_u16(file, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t get_u16(const std::vector<std::uint8_t>& file, std::size_t at) {
  return static_cast<std::uint16_t>(file.at(at) | file.at(at + 1) << 8);
}

inline std::uint32_t get_u32(const std::vector<std::uint8_t>& file, std::size_t at) {
  return get_u16(file, at) | std::uint32_t{get_u16(file, at + 2)} << 16;
}

}  // namespace velkaro::jet::testing
