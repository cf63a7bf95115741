// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Workbooks, the files spreadsheets keep tables in: OpenDocument (.ods) and Office Open XML
// (.xlsx), both a zip archive of XML. What is shared by the writer and the reader.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velkaro::texttable {

enum class WorkbookFormat { Ods, Xlsx };

// The most UTF-16 code units a cell of an xlsx file holds (Excel's limit; an ods cell has none
// that a dictionary reaches).
inline constexpr std::size_t kXlsxCellUnits = 32767;

// By the file's extension, in any letter case: .ods or .xlsx; nothing for any other.
std::optional<WorkbookFormat> workbook_format_of(const std::filesystem::path& file);

// "ods" or "xlsx".
std::string_view workbook_format_name(WorkbookFormat format) noexcept;

// Whether `head`, the first bytes of a file, begins as a zip archive does, as every .ods and
// .xlsx does.
bool looks_like_zip(std::string_view head) noexcept;
// Whether it begins as an OLE compound file, as an Excel 97-2003 workbook (.xls) does.
bool looks_like_ole(std::string_view head) noexcept;

// A column's letters as a spreadsheet names them: 0 is A, 25 Z, 26 AA.
std::string column_letters(std::size_t column);
// A cell's name: column 1 of row 14 (rows from 1) is "B14".
std::string cell_name(std::size_t column, std::size_t row);

}  // namespace velkaro::texttable
