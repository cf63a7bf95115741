// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/export_format.h"

#include "base/utf8.h"
#include "base/json.h"
#include "texttable/table_text.h"

namespace velkaro::tools {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

TextFormat text_format(ExportFormat format) {
  return format == ExportFormat::Csv ? TextFormat::Csv : TextFormat::Tsv;
}

std::string_view record_end(ExportFormat format) {
  return format == ExportFormat::Csv ? "\r\n" : "\n";
}

}  // namespace

std::optional<ExportFormat> export_format_named(std::string_view name) {
  if (name == "jsonl") return ExportFormat::Jsonl;
  if (name == "tsv") return ExportFormat::Tsv;
  if (name == "csv") return ExportFormat::Csv;
  return std::nullopt;
}

RowWriter::RowWriter(ExportFormat format, std::vector<std::u16string> columns)
    : format_(format), columns_(std::move(columns)) {}

Status RowWriter::begin(std::string& out) const {
  if (format_ == ExportFormat::Jsonl) return Done{};
  if (columns_.empty()) {
    return Error{ErrorCode::InvalidInput,
                 "the table has no TEXT or MEMO column to write as a text table"};
  }
  if (format_ == ExportFormat::Csv) out += kUtf8ByteOrderMark;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (c != 0) out += separator(text_format(format_));
    // Quoted names mark export's TSV, whose escapes build then reads (table_text.h).
    if (Status written = append_cell(out, text_format(format_), true, columns_[c], true);
        !written) {
      return Error{written.error().code,
                   "column name " + to_utf8(columns_[c]) + " " + written.error().message};
    }
  }
  out += record_end(format_);
  return Done{};
}

void RowWriter::begin_row(std::string& out) { row_start_ = out.size(); }

Status RowWriter::cell(std::string& out, std::size_t column, bool present,
                       std::u16string_view text) {
  if (format_ == ExportFormat::Jsonl) {
    out += column == 0 ? '{' : ',';
    append_json_string(out, columns_[column]);
    out += ':';
    if (present) {
      append_json_string(out, text);
    } else {
      out += "null";
    }
    return Done{};
  }
  if (column != 0) out += separator(text_format(format_));
  Status written = append_cell(out, text_format(format_), present, text);
  if (!written) {
    return Error{written.error().code,
                 to_utf8(columns_[column]) + ": the text " + written.error().message};
  }
  return Done{};
}

void RowWriter::end_row(std::string& out) {
  if (format_ == ExportFormat::Jsonl) {
    out += columns_.empty() ? "{}" : "}";
  } else if (out.size() == row_start_) {
    out += "\"\"";  // one empty text: a blank line would be skipped
  }
  out += record_end(format_);
}

}  // namespace velkaro::tools
