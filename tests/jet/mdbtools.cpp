// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/jet/mdbtools.h"

#include <sstream>

#include "base/utf8.h"

namespace velkaro::testing {

namespace {

// Marks Null in mdb-export's output; no test value equals it.
constexpr std::string_view kNullMarker = "<NULL>";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Undoes mdb-export -e: \r \t \n \\ .
std::string unescaped(const std::string& cell) {
  std::string text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      text += cell[i];
      continue;
    }
    switch (const char next = cell[++i]) {
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'n': text += '\n'; break;
      default: text += next; break;
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> mdb_tables(const std::filesystem::path& file) {
  return lines_of(run_command({"mdb-tables", "-1", file.string()}).output);
}

ExportedRows mdb_export(const std::filesystem::path& file, const std::string& table) {
  const CommandResult exported =
      run_command({"mdb-export", "-H", "-Q", "-e", "-d", "\t", "-0", std::string(kNullMarker),
                   file.string(), table});
  ExportedRows rows;
  for (const std::string& line : lines_of(exported.output)) {
    std::vector<ExportedCell>& row = rows.emplace_back();
    std::size_t begin = 0;
    while (true) {
      const std::size_t tab = line.find('\t', begin);
      const std::string cell = line.substr(begin, tab - begin);
      if (cell == kNullMarker) {
        row.emplace_back();
      } else {
        row.emplace_back(unescaped(cell));
      }
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
  }
  return rows;
}

std::vector<std::pair<std::string, std::string>> mdb_schema_columns(
    const std::filesystem::path& file, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> columns;
  const std::string schema = run_command({"mdb-schema", "-T", table, file.string()}).output;
  for (const std::string& line : lines_of(schema)) {
    // "\t[name]\t\t\tType (size), "
    if (!line.starts_with("\t[")) continue;
    const std::size_t close = line.find(']');
    std::string type = line.substr(line.find_first_not_of('\t', close + 1));
    while (!type.empty() && (type.back() == ' ' || type.back() == ',')) type.pop_back();
    columns.emplace_back(line.substr(2, close - 2), type);
  }
  return columns;
}

ExportedCell as_exported(const std::optional<std::u16string>& cell) {
  if (!cell || cell->empty()) return std::nullopt;
  std::u16string shown;
  for (const char16_t unit : *cell) shown += is_high_surrogate(unit) || is_low_surrogate(unit) ? u'?' : unit;
  return to_utf8(shown);
}

ExportedRows as_exported(const std::vector<std::vector<std::optional<std::u16string>>>& rows) {
  ExportedRows exported;
  for (const std::vector<std::optional<std::u16string>>& row : rows) {
    std::vector<ExportedCell>& cells = exported.emplace_back();
    for (const std::optional<std::u16string>& cell : row) cells.push_back(as_exported(cell));
  }
  return exported;
}

}  // namespace velkaro::testing
