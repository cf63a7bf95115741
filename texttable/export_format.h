// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The formats `velkaro-dict export` writes: JSON Lines (one object a row, keys in column order),
// and the text tables TSV and CSV that `build` reads back (table_text.h); CSV begins with a
// UTF-8 byte-order mark, so that spreadsheets take it for UTF-8, and ends its records in CR LF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::tools {

enum class ExportFormat { Jsonl, Tsv, Csv };

// "jsonl", "tsv" or "csv".
std::optional<ExportFormat> export_format_named(std::string_view name);

// Writes a table's rows, cell by cell in column order, to the end of a buffer.
class RowWriter {
 public:
  RowWriter(ExportFormat format, std::vector<std::u16string> columns);

  // What comes before the first row: the byte-order mark of CSV, the header of TSV and CSV.
  // Fails for a text table without columns, which could not be read back.
  Status begin(std::string& out) const;
  void begin_row(std::string& out);
  // The value of column `column`: Null when `present` is false. TSV and CSV fail for a text
  // that UTF-8 cannot carry; the message names the column but not the row.
  Status cell(std::string& out, std::size_t column, bool present, std::u16string_view text);
  void end_row(std::string& out);

 private:
  ExportFormat format_;
  std::vector<std::u16string> columns_;
  std::size_t row_start_ = 0;
};

}  // namespace velkaro::tools
