// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading files back with mdbtools, an implementation of the format independent of ours.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/command.h"

namespace velkaro::testing {

// A cell as mdb-export gives it: UTF-8 text, or std::nullopt for Null.
using ExportedCell = std::optional<std::string>;
using ExportedRows = std::vector<std::vector<ExportedCell>>;

// The user tables, as `mdb-tables -1` lists them.
std::vector<std::string> mdb_tables(const std::filesystem::path& file);

// Every row of `table` in file order.
ExportedRows mdb_export(const std::filesystem::path& file, const std::string& table);

// Column names and types of `table` as mdb-schema prints them, e.g. {"字形", "Text (255)"}.
std::vector<std::pair<std::string, std::string>> mdb_schema_columns(
    const std::filesystem::path& file, const std::string& table);

// How mdbtools shows a value we stored: Null for both Null and "" (it does not tell them apart),
// otherwise UTF-8 with every surrogate code unit as "?" (a character outside the BMP is "??").
ExportedCell as_exported(const std::optional<std::u16string>& cell);
// The same for every cell of `rows`.
ExportedRows as_exported(const std::vector<std::vector<std::optional<std::u16string>>>& rows);

}  // namespace velkaro::testing
