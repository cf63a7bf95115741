#pragma once
// A source table's rows read whole, for the tests to compare.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/velkaro-dict/source_table.h"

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

}  // namespace velkaro::tools
