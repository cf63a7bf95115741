#include "tools/velkaro-dict/table_text.h"

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"

namespace velkaro::tools {

namespace {

constexpr std::u16string_view kNullCell = u"\\N";
constexpr char16_t kQuote = u'"';
constexpr char16_t kByteOrderMark = 0xFEFF;

// The first unit of `text` that is half of no surrogate pair.
std::optional<char16_t> lone_surrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() &&
        is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      return text[i];
    }
  }
  return std::nullopt;
}

// One or more backslashes followed by N: the texts that CSV writes with one more backslash.
bool is_backslashes_and_n(std::u16string_view text) {
  return text.size() >= 2 && text.back() == u'N' &&
         text.find_first_not_of(u'\\') == text.size() - 1;
}

// `text` in UTF-8 with, inside a quoted cell, every quotation mark doubled and, for TSV, the
// backslash escapes.
void append_text(std::string& out, TextFormat format, bool quoted, std::u16string_view text) {
  std::size_t run = 0;  // start of the units not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const char* escape = nullptr;
    if (unit == kQuote) {
      if (quoted) escape = "\"\"";
    } else if (format == TextFormat::Tsv) {
      switch (unit) {
        case u'\\': escape = "\\\\"; break;
        case u'\t': escape = "\\t"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        default: break;
      }
    }
    if (escape == nullptr) continue;
    append_utf8(out, text.substr(run, i - run));
    out += escape;
    run = i + 1;
  }
  append_utf8(out, text.substr(run));
}

std::string hex(char16_t unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(unit));
  return buffer;
}

// A TSV cell's text with its escapes resolved, or Null.
Result<jet::Cell> tsv_cell(std::u16string_view cell) {
  if (cell == kNullCell) return jet::Cell{};
  std::u16string text;
  text.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != u'\\') {
      text += cell[i];
      continue;
    }
    if (i + 1 == cell.size()) {
      return Error{ErrorCode::InvalidInput, "a backslash ends the cell (write \\\\ for one)"};
    }
    switch (cell[++i]) {
      case u'\\': text += u'\\'; break;
      case u't': text += u'\t'; break;
      case u'n': text += u'\n'; break;
      case u'r': text += u'\r'; break;
      case u'N': return Error{ErrorCode::InvalidInput, "\\N (Null) must be the whole cell"};
      default:
        return Error{ErrorCode::InvalidInput, "unknown escape \\" +
                                                  to_utf8(cell.substr(i, 1)) +
                                                  " (known: \\\\ \\t \\n \\r, and \\N for Null)"};
    }
  }
  return jet::Cell{std::move(text)};
}

// A CSV cell's text, or Null.
jet::Cell csv_cell(std::u16string_view cell) {
  if (cell == kNullCell) return jet::Cell{};
  if (is_backslashes_and_n(cell)) cell.remove_prefix(1);
  return jet::Cell{std::u16string(cell)};
}

// Splits the text into records and cells, as the header comment of table_text.h describes.
class RecordReader {
 public:
  RecordReader(std::u16string_view text, TextFormat format, std::string_view source_name)
      : text_(text), separator_(separator(format)), source_name_(source_name) {
    if (!text_.empty() && text_.front() == kByteOrderMark) text_.remove_prefix(1);
  }

  bool at_end() const noexcept { return position_ == text_.size(); }
  std::size_t line() const noexcept { return line_; }

  // The next record's cells as they stand in the text, quotes removed; `quoted` tells for each
  // whether it was quoted.
  Status read(std::vector<std::u16string>& cells, std::vector<bool>& quoted) {
    cells.clear();
    quoted.clear();
    for (;;) {
      std::u16string& cell = cells.emplace_back();
      const bool is_quoted = position_ < text_.size() && text_[position_] == kQuote;
      quoted.push_back(is_quoted);
      if (is_quoted) {
        if (Status read = read_quoted(cell); !read) return read;
      } else {
        read_plain(cell);
      }
      if (at_end()) return Done{};
      const char16_t next = text_[position_++];
      if (next == u'\n') {
        ++line_;
        return Done{};
      }
      // read_quoted and read_plain stop only at the end, a separator or a line feed
    }
  }

  Error error(std::size_t line, const std::string& reason) const {
    return Error{ErrorCode::InvalidInput,
                 std::string(source_name_) + ":" + std::to_string(line) + ": " + reason};
  }

 private:
  void read_plain(std::u16string& cell) {
    const char16_t stops[] = {separator_, u'\n'};
    std::size_t end = text_.find_first_of(std::u16string_view(stops, 2), position_);
    if (end == std::u16string_view::npos) end = text_.size();
    std::u16string_view part = text_.substr(position_, end - position_);
    const bool ends_record = end == text_.size() || text_[end] == u'\n';
    if (ends_record && !part.empty() && part.back() == u'\r') part.remove_suffix(1);
    cell.assign(part);
    position_ = end;
  }

  Status read_quoted(std::u16string& cell) {
    const std::size_t first_line = line_;
    ++position_;  // the opening quotation mark
    for (;;) {
      const std::size_t quote = text_.find(kQuote, position_);
      if (quote == std::u16string_view::npos) {
        return error(first_line,
                     "the quoted cell that begins here is not closed (a cell that begins "
                     "with \" is quoted; a quotation mark inside it is written \"\")");
      }
      const std::u16string_view part = text_.substr(position_, quote - position_);
      line_ += static_cast<std::size_t>(std::count(part.begin(), part.end(), u'\n'));
      cell += part;
      position_ = quote + 1;
      if (position_ < text_.size() && text_[position_] == kQuote) {
        cell += kQuote;
        ++position_;
        continue;
      }
      break;
    }
    // A line end of CR LF, or a CR that ends the file.
    if (text_.substr(position_).starts_with(u"\r\n") || text_.substr(position_) == u"\r") {
      ++position_;
    }
    if (at_end() || text_[position_] == separator_ || text_[position_] == u'\n') return Done{};
    return error(line_,
                 "text after the closing quotation mark of a quoted cell (a cell that "
                 "begins with \" is quoted; a quotation mark inside it is written \"\")");
  }

  std::u16string_view text_;
  char16_t separator_;
  std::string_view source_name_;
  std::size_t position_ = 0;
  std::size_t line_ = 1;
};

Result<jet::Cell> cell_of(TextFormat format, std::u16string_view text) {
  if (format == TextFormat::Csv) return csv_cell(text);
  return tsv_cell(text);
}

}  // namespace

std::optional<TextFormat> text_format_named(std::string_view name) {
  if (name == "tsv") return TextFormat::Tsv;
  if (name == "csv") return TextFormat::Csv;
  return std::nullopt;
}

TextFormat text_format_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return extension == ".csv" ? TextFormat::Csv : TextFormat::Tsv;
}

char separator(TextFormat format) noexcept { return format == TextFormat::Csv ? ',' : '\t'; }

Status append_cell(std::string& out, TextFormat format, bool present, std::u16string_view text) {
  if (!present) {
    out += "\\N";
    return Done{};
  }
  if (const std::optional<char16_t> unit = lone_surrogate(text)) {
    return Error{ErrorCode::InvalidInput, "holds a lone surrogate (U+" + hex(*unit) +
                                              "), which UTF-8 cannot carry; export the table "
                                              "with --format jsonl to keep it"};
  }
  // CSV quotes every text, so that a spreadsheet can be told to keep quoted cells as text;
  // TSV quotes only a text that begins with a quotation mark, which would read as quoted.
  const bool quoted = format == TextFormat::Csv || (!text.empty() && text.front() == kQuote);
  if (quoted) out += '"';
  if (format == TextFormat::Csv && is_backslashes_and_n(text)) out += '\\';
  append_text(out, format, quoted, text);
  if (quoted) out += '"';
  return Done{};
}

Result<TextTable> parse_text_table(std::u16string_view text, TextFormat format,
                                   std::string_view source_name, const ColumnsCheck& check) {
  RecordReader reader(text, format, source_name);
  if (reader.at_end()) return reader.error(1, "empty file; the first line must name the columns");

  TextTable table;
  std::vector<std::u16string> cells;
  std::vector<bool> quoted;
  if (Status read = reader.read(cells, quoted); !read) return std::move(read).error();
  for (const std::u16string& name : cells) {
    Result<jet::Cell> cell = cell_of(format, name);
    if (!cell) return reader.error(1, "column name: " + cell.error().message);
    if (!*cell) return reader.error(1, "a column name is \\N (Null)");
    table.columns.push_back(std::move(**cell));
  }
  if (check) {
    if (Status fits = check(table.columns); !fits) return reader.error(1, fits.error().message);
  }

  std::size_t blank_lines = 0;  // blank lines not yet followed by a row
  while (!reader.at_end()) {
    const std::size_t line = reader.line();
    if (Status read = reader.read(cells, quoted); !read) return std::move(read).error();
    if (cells.size() == 1 && cells.front().empty() && !quoted.front()) {
      ++blank_lines;
      continue;
    }
    if (blank_lines > 0) {
      return reader.error(line - blank_lines,
                          "a blank line between rows (blank lines are skipped only at the end)");
    }
    if (cells.size() != table.columns.size()) {
      return reader.error(line, std::to_string(cells.size()) +
                                    (cells.size() == 1 ? " cell" : " cells") +
                                    "; the header names " + std::to_string(table.columns.size()) +
                                    (table.columns.size() == 1 ? " column" : " columns"));
    }
    std::vector<jet::Cell>& row = table.rows.emplace_back();
    row.reserve(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
      Result<jet::Cell> cell = cell_of(format, cells[c]);
      if (!cell) {
        return reader.error(line, to_utf8(table.columns[c]) + ": " + cell.error().message);
      }
      row.push_back(std::move(*cell));
    }
    table.lines.push_back(line);
  }
  return table;
}

}  // namespace velkaro::tools
