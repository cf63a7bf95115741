// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tables read whole from their text form, for the tests to compare.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texttable/source_table.h"
#include "texttable/table_text.h"

namespace velkaro::tools {

// The rows of `bytes`, read by a SourceTableReader from pieces of `piece_size` bytes.
inline Result<std::vector<std::vector<jet::Cell>>> read_source_table(
    std::string_view bytes, std::string source_name, const SourceOptions& options,
    std::size_t piece_size = std::string_view::npos) {
  BytesInMemory source(bytes, piece_size);
  auto reader = SourceTableReader::open(source, std::move(source_name), options);
  if (!reader) return std::move(reader).error();
  std::vector<std::vector<jet::Cell>> rows;
  for (;;) {
    Result<bool> row = reader->next();
    if (!row) return std::move(row).error();
    if (!*row) return rows;
    rows.push_back(reader->row());
  }
}

// A table read whole from its text form, before its columns mean anything.
struct TextTable {
  std::vector<std::u16string> columns;       // the header's names
  std::vector<std::vector<jet::Cell>> rows;  // each with one cell per column
};

// The whole of `text`, read by a TextTableReader.
inline Result<TextTable> parse_text_table(std::u16string_view text, TextFormat format,
                                          std::string source_name) {
  const TextPieces whole = [text, given = false](std::u16string& out) mutable -> Result<bool> {
    if (std::exchange(given, true)) return false;
    out.append(text);
    return true;
  };
  auto reader = TextTableReader::open(whole, format, std::move(source_name));
  if (!reader) return std::move(reader).error();
  TextTable table;
  table.columns = reader->columns();
  for (;;) {
    Result<bool> row = reader->next();
    if (!row) return std::move(row).error();
    if (!*row) return table;
    table.rows.push_back(reader->row());
  }
}

}  // namespace velkaro::tools
