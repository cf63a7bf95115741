// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two text forms of a table that velkaro-dict writes (`export`) and reads (`build`): TSV and
// CSV. Both have a header line naming the columns, then one row a record, in table order.
//
// TSV as `export` writes it: cells separated by a tab, the header's names quoted. Inside a cell
// \\ is a backslash, \t a tab, \n a line feed and \r a carriage return; \N as the whole cell is
// Null. Any other backslash is an error. A TSV that a spreadsheet saved knows no escapes: it is
// read as CSV is, with a tab between cells (see TsvEscapes).
// CSV (RFC 4180): cells separated by a comma, each text as it is. \N as the whole cell is Null;
// a text made of one or more backslashes followed by N gets one more backslash in front, so a
// cell of two or more backslashes and an N is read with one fewer.
//
// In both, a cell that begins with a quotation mark is quoted, as spreadsheets write it: it runs
// to the next quotation mark that is not doubled, "" inside it is one quotation mark, and
// separators and line breaks inside it belong to the text. The rules above then apply to what
// stands between the quotes. A quotation mark anywhere else is an ordinary character.
// Records end in LF or CR LF. A byte-order mark at the start and blank lines at the end are
// skipped.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "jet/writer.h"

namespace velkaro::tools {

enum class TextFormat { Tsv, Csv };

// How the backslashes of a TSV are read.
enum class TsvEscapes {
  // As export's TSV when the header's names are all quoted, as export writes them (but for a
  // quoted cell that export would not have quoted); otherwise a cell is read as the one reading
  // it has, and refused when it would read differently with escapes (C:\new) and without them.
  Recognise,
  Escaped,  // as export writes them
  Literal,  // no escapes: as a spreadsheet saves text separated by tabs
};

// By the file's extension: .csv (in any letter case) is CSV, anything else TSV.
TextFormat text_format_of(const std::filesystem::path& file);

char separator(TextFormat format) noexcept;

// Appends one cell (Null when `present` is false) in UTF-8, quoted when `quote` is true or the
// format needs it. Fails for a text holding a lone surrogate, which UTF-8 cannot carry; the
// message does not name the cell's place.
Status append_cell(std::string& out, TextFormat format, bool present, std::u16string_view text,
                   bool quote = false);

// A cell's value by the rules of CSV, which workbooks share: \N is Null, and a text of
// backslashes followed by N loses one backslash; written over `out`.
void read_csv_cell(std::u16string_view cell, jet::Cell& out);
// The reverse: what a cell holds for a value (Null when `present` is false).
std::u16string csv_cell_text(bool present, std::u16string_view text);

// A test of the header's names, made before any row is read.
using ColumnsCheck = std::function<Status(const std::vector<std::u16string>& columns)>;

// Where the text of a table comes from: appends the next piece of it to `text`; false once the
// text has ended.
using TextPieces = std::function<Result<bool>(std::u16string& text)>;

// Reads a table from its text form one row at a time, holding the text of one piece or one
// record, whichever is longer. A byte-order mark at the text's start is skipped. Errors read
// "SOURCE: row R: reason", or "SOURCE: row R (line L): COLUMN: reason" for a cell (source_error.h),
// with `source_name` as SOURCE; those of `text` pass as they are.
class TextTableReader {
 public:
  // Reads the header line, then tests it with `check`. `escapes` is for TSV.
  static Result<TextTableReader> open(TextPieces text, TextFormat format, std::string source_name,
                                      const ColumnsCheck& check = nullptr,
                                      TsvEscapes escapes = TsvEscapes::Recognise);
  TextTableReader(TextTableReader&&) noexcept;
  TextTableReader& operator=(TextTableReader&&) noexcept;
  ~TextTableReader();

  // The header's names.
  const std::vector<std::u16string>& columns() const noexcept { return columns_; }

  // Reads the next row; false at the end of the table.
  Result<bool> next();
  // The row last read, with one cell per column. Its cells may be taken (or swapped) away: the
  // next row is written over what they are then.
  std::vector<jet::Cell>& row() noexcept { return row_; }
  // The line on which the row last read begins.
  std::size_t line() const noexcept { return line_; }
  // The row last read as a spreadsheet numbers it: the header is row 1.
  std::size_t row_number() const noexcept { return row_number_; }

 private:
  class Records;

  TextTableReader(std::unique_ptr<Records> records, TextFormat format, TsvEscapes escapes);

  std::unique_ptr<Records> records_;
  TextFormat format_;
  TsvEscapes escapes_;  // Recognise: the header showed a table that may be either
  bool recognised_ = false;  // Escaped by the header's quoted names, not by the caller
  std::vector<std::u16string> columns_;
  std::vector<jet::Cell> row_;
  std::size_t line_ = 1;
  std::size_t row_number_ = 1;
  std::size_t blank_lines_ = 0;  // blank lines not yet followed by a row
};

}  // namespace velkaro::tools
