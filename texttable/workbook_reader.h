// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the first worksheet of a workbook (.ods or .xlsx, told apart by what the archive holds),
// with libzip for the archive and expat for its XML, streamed. Each cell comes with its kind, so
// that a number, a date or a formula a spreadsheet made of a text is told from a text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "texttable/workbook.h"

namespace velkaro::texttable {

enum class CellKind { Text, Number, Date, Time, Percentage, Currency, Boolean, Formula, Error };

// "a number", "a date", "a formula", ... for messages.
std::string_view cell_kind_name(CellKind kind) noexcept;

struct WorkbookCell {
  std::size_t column = 0;  // from 0: A is 0
  CellKind kind = CellKind::Text;
  // A text cell's text (line breaks as line feeds); for any other kind, what the spreadsheet
  // shows or stores (the number, the formula with its =).
  std::u16string text;
};

struct WorkbookRow {
  std::size_t number = 0;  // as a spreadsheet numbers it, from 1
  std::vector<WorkbookCell> cells;  // the cells with something in them, by column
};

struct Worksheet {
  WorkbookFormat format = WorkbookFormat::Ods;
  std::u16string name;
  std::vector<WorkbookRow> rows;  // the rows with something in them, in order
};

// The first worksheet of the workbook in `bytes`. Fails (InvalidInput) for what is no zip
// archive, an archive that is neither workbook, and a damaged archive or XML, saying which.
Result<Worksheet> read_first_worksheet(std::string_view bytes);

}  // namespace velkaro::texttable
