// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the reading of a workbook (texttable/workbook_reader.h), a zip archive of XML that
// build takes from anyone's spreadsheet. No input may end or hang this process.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "texttable/workbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velkaro::Result<velkaro::texttable::Worksheet> sheet = velkaro::texttable::read_first_worksheet(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (sheet) {
    for (const velkaro::texttable::WorkbookRow& row : sheet->rows) {
      for (const velkaro::texttable::WorkbookCell& cell : row.cells) {
        static_cast<void>(velkaro::texttable::cell_name(cell.column, row.number));
      }
    }
  }
  return 0;
}
