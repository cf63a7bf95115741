#pragma once
// The two text forms of a table that velkaro-dict writes (`export`) and reads (`build`): TSV and
// CSV. Both have a header line naming the columns, then one row a record, in table order.
//
// TSV: cells separated by a tab. Inside a cell \\ is a backslash, \t a tab, \n a line feed and
// \r a carriage return; \N as the whole cell is Null. Any other backslash is an error.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dictionary/jet/writer.h"

namespace velkaro::tools {

enum class TextFormat { Tsv, Csv };

// "tsv" or "csv".
std::optional<TextFormat> text_format_named(std::string_view name);
// By the file's extension: .csv (in any letter case) is CSV, anything else TSV.
TextFormat text_format_of(const std::filesystem::path& file);

char separator(TextFormat format) noexcept;

// Appends one cell (Null when `present` is false) in UTF-8. Fails for a text holding a lone
// surrogate, which UTF-8 cannot carry; the message does not name the cell's place.
Status append_cell(std::string& out, TextFormat format, bool present, std::u16string_view text);

// A table read from its text form, before its columns mean anything.
struct TextTable {
  std::vector<std::u16string> columns;       // the header's names
  std::vector<std::vector<jet::Cell>> rows;  // each with one cell per column
  std::vector<std::size_t> lines;            // the line on which each row begins
};

// A test of the header's names, made before any row is read.
using ColumnsCheck = std::function<Status(const std::vector<std::u16string>& columns)>;

// Parses `text` (a byte-order mark at its start is skipped). Errors read
// "SOURCE:LINE: reason", or "SOURCE:LINE: COLUMN: reason" for a cell, with `source_name` as
// SOURCE.
Result<TextTable> parse_text_table(std::u16string_view text, TextFormat format,
                                   std::string_view source_name,
                                   const ColumnsCheck& check = nullptr);

}  // namespace velkaro::tools
