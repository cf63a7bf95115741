// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a table as a workbook whose every cell is a text cell, formatted as text, so that a
// spreadsheet neither converts a value nor what an editor types into the columns later: a header
// row of the columns' names (bold, kept in view), then one row a row of the table.
//
// ods (OpenDocument, written with libzip) holds any text. xlsx (written with libxlsxwriter) holds
// at most kXlsxCellUnits UTF-16 code units a cell: a longer text is refused, so that nothing is
// cut. Neither holds U+0000 or another C0 control but tab, line feed and carriage return, nor a
// lone surrogate, U+FFFE or U+FFFF, which XML cannot carry: refused too. A line feed ends a
// paragraph of an ods cell; a carriage return is kept as a character.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "texttable/workbook.h"

namespace velkaro::texttable {

class WorkbookWriter {
 public:
  // `sheet` names the one worksheet (at most 31 characters in xlsx; cut there).
  WorkbookWriter(WorkbookFormat format, std::u16string_view sheet,
                 const std::vector<std::u16string>& columns);
  WorkbookWriter(WorkbookWriter&&) noexcept;
  WorkbookWriter& operator=(WorkbookWriter&&) noexcept;
  ~WorkbookWriter();

  // Appends the next row's cell of column `column` (cells of a row in column order; an empty
  // text is an empty cell). A refused text leaves the row without that cell; the message says
  // why but not where.
  Status cell(std::size_t column, std::u16string_view text);
  void end_row();

  // Writes the workbook to `target`, which takes its place only when it is whole
  // (base/replacing_file.h). Messages begin with `target`.
  Status write(const std::filesystem::path& target);

  // One worksheet of a format, as it is made.
  class Sheet;

 private:
  WorkbookFormat format_;
  std::unique_ptr<Sheet> sheet_;
};

// Whether a workbook of `format` holds `text` as it is: an error saying why not (no place
// named), as WorkbookWriter::cell refuses it.
Status check_workbook_text(WorkbookFormat format, std::u16string_view text);

}  // namespace velkaro::texttable
