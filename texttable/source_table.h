// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The form of a dictionary table that `velkaro-dict build` reads: a text table in TSV or CSV
// (table_text.h), UTF-8 unless another encoding is named (encoding.h), or the first worksheet of
// a workbook (.ods, .xlsx; texttable/), whose cells follow CSV's rules. Its header names the five
// fields, each once, in any order.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "jet/writer.h"
#include "dictionary/store.h"
#include "texttable/byte_source.h"
#include "texttable/encoding.h"
#include "texttable/workbook_reader.h"
#include "texttable/table_text.h"

namespace velkaro::tools {

// The first C0 control character of `text` other than tab, line feed and carriage return (U+0000
// included), which other programs cut a text at or drop; nothing when there is none.
std::optional<std::size_t> control_character_at(std::u16string_view text);
// Refuses a text holding one, naming it and its position (in characters, from 1).
Status refuse_control_characters(std::u16string_view text);

struct SourceOptions {
  TextFormat format = TextFormat::Tsv;
  std::string encoding;  // empty: UTF-8
  // For TSV. A table in UTF-16, which export never writes, is a spreadsheet's: read literally
  // unless told otherwise.
  TsvEscapes escapes = TsvEscapes::Recognise;
};

// Reads a source one row at a time: decodes its bytes and parses them piece by piece, so that
// memory holds a piece of the source and a row, whatever the source's size. The rows come out
// with their cells in the order of dictionary::dictionary_table_layout(), each checked to fit its
// column and free of control characters. Errors name the row (source_error.h), or in a
// workbook the cell ("SOURCE: B14 (row 14, 拼音): reason"), with `source_name` as SOURCE, except
// those of `bytes`, which pass as they are. A workbook is known by its bytes, whatever the
// format and the name; it is read whole, and a cell that is not a text (a number, a date, a
// formula that a spreadsheet made of what was a text) is refused.
class SourceTableReader {
 public:
  // Reads from the current place of `bytes`, which must outlive the reader.
  static Result<SourceTableReader> open(ByteSource& bytes, std::string source_name,
                                        const SourceOptions& options);

  // Reads the next row; false at the end of the table.
  Result<bool> next();
  // The row last read.
  const std::vector<jet::Cell>& row() const noexcept { return row_; }

 private:
  SourceTableReader(std::unique_ptr<TextDecoder> decoder, std::string source_name);
  Status open_worksheet(ByteSource& bytes, std::string head);
  Result<bool> next_in_worksheet();
  Status check_field(std::size_t field) const;

  std::unique_ptr<TextDecoder> decoder_;  // where the table's text comes from
  std::optional<TextTableReader> table_;
  std::unique_ptr<texttable::Worksheet> worksheet_;  // or the workbook's, read whole
  std::size_t sheet_row_ = 0;         // the next of worksheet_'s rows
  std::size_t sheet_row_number_ = 1;  // the number of the row last read
  std::vector<jet::Cell> sheet_cells_;  // its cells, by header column
  std::vector<std::u16string> sheet_names_;  // the header's names, by column
  std::string source_name_;
  std::string legacy_encoding_;  // a named encoding that does not cover Unicode, whose ? is looked at
  jet::TableLayout layout_;
  std::array<std::size_t, dictionary::kFieldCount> position_{};  // each field's column
  std::vector<jet::Cell> row_;
};

}  // namespace velkaro::tools
