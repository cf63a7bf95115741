// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Creates a new Jet 4 (Access 2000) database from scratch: one user table of TEXT and MEMO
// columns with its rows in the order given, a minimal system catalog, and optionally a database
// password. The same input always gives the same bytes.
//
// Every page is written once, as soon as it is complete: the rows' pages as they fill, then the
// pages that need the final counts (header, usage maps, catalog, table definition).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace velkaro::jet {

enum class ColumnType { Text, Memo };  // TEXT (at most 255 characters) and MEMO

struct ColumnLayout {
  std::u16string name;
  ColumnType type;
};

using Cell = std::optional<std::u16string>;  // std::nullopt = Null; u"" = the empty text

struct TableLayout {
  std::u16string name;
  std::vector<ColumnLayout> columns;
};

// 2024-01-01 00:00, in days since 1899-12-30.
inline constexpr double kDefaultCreationDate = 45292.0;

struct WriteOptions {
  std::u16string password;                      // empty = no database password
  double creation_date = kDefaultCreationDate;  // days since 1899-12-30; must be positive
};

// Limits of the format that the writer enforces.
inline constexpr std::size_t kMaxTextLength = 255;      // code units in a TEXT value
inline constexpr std::size_t kMaxPasswordLength = 20;   // code units in a database password
inline constexpr std::size_t kMaxNameLength = 64;       // code units in a table or column name

// Checks that `cell` can be stored in `column`: a TEXT value of at most kMaxTextLength code units,
// a MEMO within the long-value limit, and no text starting with U+FEFF (its stored bytes would
// read back as the compressed form). The message names the problem but not the cell's position.
Status check_cell(const ColumnLayout& column, const Cell& cell);

// Hands the rows of a table to `add`, one at a time and in order, and returns the first failure:
// its own, or add's as it is.
using AddRow = std::function<Status(std::span<const Cell> row)>;
using RowSource = std::function<Status(const AddRow& add)>;

// The whole file in memory.
Result<std::vector<std::uint8_t>> write_database(const TableLayout& table,
                                                 const std::vector<std::vector<Cell>>& rows,
                                                 const WriteOptions& options);

// Written through a ReplacingFile (replacing_file.h): only a regular file or a new name is
// written, and `file` changes only when the whole database is on disk; a failure leaves no file
// behind and an existing `file` untouched.
//
// `rows` is read twice and must give the same rows both times: first to check every row and that
// the database fits in the 2 GiB of a Jet 4 file, with nothing written, then to write the pages,
// each as soon as it is full. Memory holds two pages and the numbers of the table's data pages,
// whatever the number of rows. Errors begin with `file`, except those of `rows`, which pass as
// they are.
Status stream_database_file(const std::filesystem::path& file, const TableLayout& table,
                            const RowSource& rows, const WriteOptions& options);
// The same for rows in memory.
Status write_database_file(const std::filesystem::path& file, const TableLayout& table,
                           const std::vector<std::vector<Cell>>& rows,
                           const WriteOptions& options);

}  // namespace velkaro::jet
