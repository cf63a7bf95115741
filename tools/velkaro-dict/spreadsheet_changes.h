// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a spreadsheet is known to change in a text that goes through it as a cell of a text
// table, even on the route that keeps the most (CSV, quoted cells taken as text): LibreOffice
// Calc, gnumeric and Excel were tried. A cell holds at most 32,767 UTF-16 code units in xlsx and
// 65,535 in ods, and the rest is cut; a carriage return (alone or before a line feed) comes back
// as a line feed; a tab is dropped in ods; the other C0 control characters are dropped. TSV
// writes carriage returns and tabs as escapes, which come through, but its cells are not quoted:
// a text that begins like a formula or a signed number (=, +, -, @) becomes one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velkaro-dict/table_text.h"

namespace velkaro::tools {

// The most UTF-16 code units a cell of an xlsx file holds.
inline constexpr std::size_t kSpreadsheetCellUnits = 32767;

struct SpreadsheetChange {
  std::string_view kind;  // too-long, carriage-return, tab, control-character, formula
  std::string message;    // what would change, and where, for a person
};

// The changes a spreadsheet would make to `text`, a cell of a table in `format`: at most one of
// each kind, at its first place. `control_characters`: include the C0 controls other than tab,
// line feed and carriage return (a caller that reports them otherwise leaves them out).
std::vector<SpreadsheetChange> spreadsheet_changes(std::u16string_view text, TextFormat format,
                                                   bool control_characters = true);

}  // namespace velkaro::tools
