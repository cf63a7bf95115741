// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a spreadsheet is known to change in a text that goes through it as a cell, by the route
// it takes: LibreOffice Calc, gnumeric and Excel were tried. A text table opened with the import
// dialog as it comes (quoted cells not kept as text) loses what reads as a number, a date, a
// time, a percentage, a truth value or a formula (001, 1e5, +86, 1,000, 3/4, 12:30, 5-Jan, 50%,
// (1), true, =A1, full-width digits; a leading ' is dropped). On every route a cell holds at most
// 32,767 UTF-16 code units in xlsx (65,535 in ods) and the rest is cut, a carriage return (alone
// or before a line feed) comes back as a line feed, a tab is dropped from a cell, and the other
// C0 control characters are dropped; TSV writes carriage returns and tabs as escapes, which come
// through. gnumeric drops U+007F to U+009F from a workbook's cells. An xlsx text holding _xHHHH_ is read as U+HHHH by some spreadsheets and not by
// others.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::tools {

// The most UTF-16 code units a cell of an xlsx file holds.
inline constexpr std::size_t kSpreadsheetCellUnits = 32767;

enum class SpreadsheetRoute {
  Tsv,        // export's TSV, opened with the default import
  Csv,        // export's CSV, opened with the default import
  CsvAsText,  // export's CSV, imported with every column (or quoted cell) as text
  Ods,        // export's workbooks, whose cells are texts
  Xlsx,
};

struct SpreadsheetChange {
  // too-long, carriage-return, tab, control-character, converted, xlsx-escape
  std::string_view kind;
  std::string message;  // what would change, and where, for a person
};

// How a spreadsheet's default import reads `text`, when it reads it as anything but a text:
// "a number", "a date", ...; nothing when it stays a text.
std::optional<std::string> default_import_reading(std::u16string_view text);

// The changes a spreadsheet would make to `text`, a cell taking `route`: at most one of each
// kind, at its first place. `control_characters`: include the C0 controls other than tab, line
// feed and carriage return (a caller that reports them otherwise leaves them out).
std::vector<SpreadsheetChange> spreadsheet_changes(std::u16string_view text,
                                                   SpreadsheetRoute route,
                                                   bool control_characters = true);

// What keeps the values that the default import changes, for the summary of the warnings.
extern const std::string_view kTextImportAdvice;

}  // namespace velkaro::tools
