// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/table_text.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "texttable/source_error.h"

namespace velkaro::tools {

namespace {

constexpr std::u16string_view kNullCell = u"\\N";
constexpr char16_t kQuote = u'"';
constexpr char16_t kByteOrderMark = 0xFEFF;

// One or more backslashes followed by N: the texts that CSV writes with one more backslash.
bool is_backslashes_and_n(std::u16string_view text) {
  return text.size() >= 2 && text.back() == u'N' &&
         text.find_first_not_of(u'\\') == text.size() - 1;
}

// `text` in UTF-8 with, inside a quoted cell, every quotation mark doubled and, for TSV, the
// backslash escapes.
void append_text(std::string& out, TextFormat format, bool quoted, std::u16string_view text) {
  // One pass; an escape or a doubled quotation mark takes two bytes for its unit.
  const std::size_t start = out.size();
  out.resize(start + kMostUtf8Bytes * text.size());
  char* p = out.data() + start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0x80) {
      if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) {
        p = write_utf8_unit(p, unit);
        continue;
      }
      const bool pair =
          is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1]);
      p = write_utf8(p, text.substr(i, pair ? 2 : 1));
      i += pair ? 1 : 0;
      continue;
    }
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
    if (escape == nullptr) {
      *p++ = static_cast<char>(unit);
    } else {
      *p++ = escape[0];
      *p++ = escape[1];
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// A TSV cell's text with its escapes resolved, or Null, written over `out`.
Status read_tsv_cell(std::u16string_view cell, jet::Cell& out) {
  if (cell == kNullCell) {
    out.reset();
    return Done{};
  }
  std::u16string& text = out ? *out : out.emplace();
  text.clear();
  std::size_t run = 0;  // start of the units not yet copied
  for (std::size_t i = cell.find(u'\\'); i != std::u16string_view::npos;
       i = cell.find(u'\\', run)) {
    text.append(cell.substr(run, i - run));
    if (i + 1 == cell.size()) {
      return Error{ErrorCode::InvalidInput, "a backslash ends the cell (write \\\\ for one)"};
    }
    switch (cell[i + 1]) {
      case u'\\': text += u'\\'; break;
      case u't': text += u'\t'; break;
      case u'n': text += u'\n'; break;
      case u'r': text += u'\r'; break;
      case u'N': return Error{ErrorCode::InvalidInput, "\\N (Null) must be the whole cell"};
      default:
        return Error{ErrorCode::InvalidInput, "unknown escape \\" +
                                                  to_utf8(cell.substr(i + 1, 1)) +
                                                  " (known: \\\\ \\t \\n \\r, and \\N for Null)"};
    }
    run = i + 2;
  }
  text.append(cell.substr(run));
  return Done{};
}

}  // namespace

void read_csv_cell(std::u16string_view cell, jet::Cell& out) {
  if (cell == kNullCell) {
    out.reset();
    return;
  }
  if (is_backslashes_and_n(cell)) cell.remove_prefix(1);
  if (out) {
    out->assign(cell);
  } else {
    out.emplace(cell);
  }
}

std::u16string csv_cell_text(bool present, std::u16string_view text) {
  if (!present) return std::u16string(kNullCell);
  std::u16string cell;
  if (is_backslashes_and_n(text)) cell += u'\\';
  cell += text;
  return cell;
}

namespace {

// The first escape of `cell` that export's TSV reads as another character, as "\n is a line
// feed"; nothing when there is none.
std::optional<std::string> first_escape(std::u16string_view cell) {
  for (std::size_t i = cell.find(u'\\'); i != std::u16string_view::npos && i + 1 < cell.size();
       i = cell.find(u'\\', i + 2)) {
    switch (cell[i + 1]) {
      case u'\\': return std::string("\\\\ is one backslash");
      case u't': return std::string("\\t is a tab");
      case u'n': return std::string("\\n is a line feed");
      case u'r': return std::string("\\r is a carriage return");
      default: break;
    }
  }
  return std::nullopt;
}

// A TSV cell of a table that may be export's or a spreadsheet's: the one reading it has, or an
// error when the two differ.
Status read_either_cell(std::u16string_view cell, jet::Cell& out) {
  read_csv_cell(cell, out);
  if (cell.find(u'\\') == std::u16string_view::npos) return Done{};
  jet::Cell escaped;
  if (!read_tsv_cell(cell, escaped) || escaped == out) return Done{};
  return Error{ErrorCode::InvalidInput,
               "reads two ways: " + first_escape(cell).value_or("\\ is an escape") +
                   " in the TSV that export writes, but stands as it is in a TSV that a "
                   "spreadsheet saved; say which this is with --format tsv-escaped or "
                   "--format tsv-literal"};
}

Status read_cell(TextFormat format, TsvEscapes escapes, std::u16string_view text,
                 jet::Cell& out) {
  if (format == TextFormat::Csv || escapes == TsvEscapes::Literal) {
    read_csv_cell(text, out);
    return Done{};
  }
  if (escapes == TsvEscapes::Escaped) return read_tsv_cell(text, out);
  return read_either_cell(text, out);
}

// A cell as it stands in the text, quotes removed.
struct RawCell {
  std::u16string_view text;
  bool quoted;
};

}  // namespace

// Splits the text into records and cells, as the header comment of table_text.h describes. The
// text comes in pieces: a record that runs past the text at hand is read again from its start
// once more text has come.
class TextTableReader::Records {
 public:
  Records(TextPieces more, TextFormat format, std::string source_name)
      : more_(std::move(more)),
        separator_(separator(format)),
        source_name_(std::move(source_name)) {}

  std::size_t line() const noexcept { return line_; }
  // The row number of the record at the text not yet read (the header is row 1).
  std::size_t row() const noexcept { return row_; }

  // Reads the next record; false at the end of the text.
  Result<bool> read() {
    if (!started_) {
      if (Status filled = fill(); !filled) return std::move(filled).error();
      if (!text_.empty() && text_.front() == kByteOrderMark) position_ = 1;
      started_ = true;
    }
    for (;;) {
      if (position_ == text_.size() && ended_) return false;
      if (position_ < text_.size()) {
        Result<bool> complete = find_record();
        if (!complete) return std::move(complete).error();
        if (*complete) break;
      }
      if (Status filled = fill(); !filled) return std::move(filled).error();
    }
    cells_.clear();
    for (const Span& span : spans_) {
      cells_.push_back({span.quoted ? undouble_quotes(span) : text_of(span), span.quoted});
    }
    return true;
  }
  // The cells of the record last read, valid until the next read.
  const std::vector<RawCell>& cells() const noexcept { return cells_; }

  Error error(std::size_t row, std::size_t line, const std::string& reason) const {
    return row_error(source_name_, row, line, reason);
  }

 private:
  // A cell's place in text_; a quoted one's without its quotes, "" still doubled.
  struct Span {
    std::size_t begin;
    std::size_t end;
    bool quoted;
  };

  std::u16string_view text_of(const Span& span) const {
    return std::u16string_view(text_).substr(span.begin, span.end - span.begin);
  }

  // Makes each "" of a quoted cell one ", in place: the record is read and never read again.
  std::u16string_view undouble_quotes(const Span& span) {
    std::size_t to = span.begin;
    for (std::size_t from = span.begin; from < span.end; ++from) {
      text_[to++] = text_[from];
      if (text_[from] == kQuote) ++from;
    }
    return std::u16string_view(text_).substr(span.begin, to - span.begin);
  }

  // Finds the cells of the record at position_ and moves past it; false when the text at hand
  // ends before it can tell where the record ends.
  Result<bool> find_record() {
    spans_.clear();
    std::size_t at = position_;
    std::size_t line = line_;
    const std::size_t size = text_.size();
    for (;;) {
      Span span{};
      if (at < size && text_[at] == kQuote) {
        const std::size_t first_line = line;
        span = {at + 1, 0, true};
        for (std::size_t from = at + 1;;) {
          const std::size_t quote = text_.find(kQuote, from);
          if (quote == std::u16string::npos) {
            if (!ended_) return false;
            return error(row_, first_line,
                         "the quoted cell that begins here is not closed (a cell that begins "
                         "with \" is quoted; a quotation mark inside it is written \"\")");
          }
          if (quote + 1 == size && !ended_) return false;  // "" or the closing mark
          if (quote + 1 < size && text_[quote + 1] == kQuote) {
            from = quote + 2;
            continue;
          }
          span.end = quote;
          at = quote + 1;
          break;
        }
        line += static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(span.begin),
                       text_.begin() + static_cast<std::ptrdiff_t>(span.end), u'\n'));
        // A line end of CR LF, or a CR that ends the file.
        if (at + 1 >= size && !ended_) return false;
        if (at < size && text_[at] == u'\r' && (at + 1 == size || text_[at + 1] == u'\n')) ++at;
        if (at < size && text_[at] != separator_ && text_[at] != u'\n') {
          // A spreadsheet set to separate cells by ; or by tabs puts that after the quote.
          for (const char16_t other : {u';', u'\t', u','}) {
            if (text_[at] != other || other == separator_) continue;
            return error(row_, line,
                         std::string("a ") + (other == u'\t' ? "tab" : other == u';' ? ";" : ",") +
                             " after the closing quotation mark of a quoted cell: the cells "
                             "seem separated by " +
                             (other == u'\t' ? "tabs" : other == u';' ? ";" : "commas") +
                             ", not by " + (separator_ == u',' ? "commas" : "tabs") +
                             (other == u';' ? ": save the table again as CSV with the comma as "
                                              "the field delimiter"
                                            : ": give build the format the file has (--format "
                                              "csv or tsv)"));
          }
          return error(row_, line,
                       "text after the closing quotation mark of a quoted cell (a cell that "
                       "begins with \" is quoted; a quotation mark inside it is written \"\")");
        }
      } else {
        const char16_t stops[] = {separator_, u'\n'};
        std::size_t stop = text_.find_first_of(std::u16string_view(stops, 2), at);
        if (stop == std::u16string::npos) {
          if (!ended_) return false;
          stop = size;
        }
        span = {at, stop, false};
        const bool ends_record = stop == size || text_[stop] == u'\n';
        if (ends_record && stop > at && text_[stop - 1] == u'\r') --span.end;
        at = stop;
      }
      spans_.push_back(span);
      if (at == size) break;  // the end of the text
      if (text_[at++] == u'\n') {
        ++line;
        break;
      }
      // a separator: another cell follows
    }
    position_ = at;
    line_ = line;
    ++row_;
    return true;
  }

  // Drops the text read, then adds pieces until the text not yet read has doubled (so that a
  // long record is read again only a few times) or the text ends.
  Status fill() {
    text_.erase(0, position_);
    position_ = 0;
    const std::size_t unread = text_.size();
    while (!ended_ && text_.size() <= 2 * unread) {
      Result<bool> more = more_(text_);
      if (!more) return std::move(more).error();
      ended_ = !*more;
    }
    return Done{};
  }

  TextPieces more_;
  char16_t separator_;
  std::string source_name_;
  std::u16string text_;  // from position_ on, the text not yet read
  std::size_t position_ = 0;
  std::size_t line_ = 1;  // the line at position_
  std::size_t row_ = 1;   // the row at position_
  bool started_ = false;
  bool ended_ = false;  // no more pieces
  std::vector<Span> spans_;
  std::vector<RawCell> cells_;
};

TextFormat text_format_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return extension == ".csv" ? TextFormat::Csv : TextFormat::Tsv;
}

char separator(TextFormat format) noexcept { return format == TextFormat::Csv ? ',' : '\t'; }

Status append_cell(std::string& out, TextFormat format, bool present, std::u16string_view text,
                   bool quote) {
  if (!present) {
    out += "\\N";
    return Done{};
  }
  if (const std::optional<char16_t> unit = lone_surrogate(text)) {
    return Error{ErrorCode::InvalidInput, "holds a lone surrogate (" + code_unit_name(*unit) +
                                              "), which UTF-8 cannot carry; export the table "
                                              "with --format jsonl to keep it"};
  }
  // CSV quotes every text, so that a spreadsheet can be told to keep quoted cells as text;
  // TSV quotes only a text that begins with a quotation mark, which would read as quoted.
  const bool quoted =
      quote || format == TextFormat::Csv || (!text.empty() && text.front() == kQuote);
  if (quoted) out += '"';
  if (format == TextFormat::Csv && is_backslashes_and_n(text)) out += '\\';
  append_text(out, format, quoted, text);
  if (quoted) out += '"';
  return Done{};
}

TextTableReader::TextTableReader(std::unique_ptr<Records> records, TextFormat format,
                                 TsvEscapes escapes)
    : records_(std::move(records)), format_(format), escapes_(escapes) {}
TextTableReader::TextTableReader(TextTableReader&&) noexcept = default;
TextTableReader& TextTableReader::operator=(TextTableReader&&) noexcept = default;
TextTableReader::~TextTableReader() = default;

Result<TextTableReader> TextTableReader::open(TextPieces text, TextFormat format,
                                              std::string source_name, const ColumnsCheck& check,
                                              TsvEscapes escapes) {
  TextTableReader reader(std::make_unique<Records>(std::move(text), format, std::move(source_name)),
                         format, escapes);
  Records& records = *reader.records_;
  Result<bool> header = records.read();
  if (!header) return std::move(header).error();
  if (!*header) return records.error(1, 1, "empty file; the first line must name the columns");
  const std::vector<RawCell>& names = records.cells();
  if (reader.escapes_ == TsvEscapes::Recognise &&
      std::all_of(names.begin(), names.end(), [](const RawCell& name) { return name.quoted; })) {
    reader.escapes_ = TsvEscapes::Escaped;  // the header as export writes it
    reader.recognised_ = true;
  }
  for (const RawCell& name : names) {
    jet::Cell cell;
    if (Status read = read_cell(format, reader.escapes_, name.text, cell); !read) {
      return records.error(1, 1, "column name: " + read.error().message);
    }
    // \N stands for Null only in a row; as a name it is the text, which the check refuses.
    reader.columns_.push_back(cell ? std::move(*cell) : std::u16string(kNullCell));
  }
  if (check) {
    if (Status fits = check(reader.columns_); !fits) {
      return records.error(1, 1, fits.error().message);
    }
  }
  reader.row_.resize(reader.columns_.size());
  return reader;
}

Result<bool> TextTableReader::next() {
  for (;;) {
    const std::size_t line = records_->line();
    const std::size_t row = records_->row();
    Result<bool> read = records_->read();
    if (!read) return std::move(read).error();
    if (!*read) return false;
    const std::vector<RawCell>& cells = records_->cells();
    if (cells.size() == 1 && cells.front().text.empty() && !cells.front().quoted) {
      ++blank_lines_;
      continue;
    }
    if (blank_lines_ > 0) {
      return records_->error(row - blank_lines_, line - blank_lines_,
                             "a blank line between rows (blank lines are skipped only at the end)");
    }
    if (cells.size() != columns_.size()) {
      return records_->error(row, line, std::to_string(cells.size()) +
                                       (cells.size() == 1 ? " cell" : " cells") +
                                       "; the header names " + std::to_string(columns_.size()) +
                                       (columns_.size() == 1 ? " column" : " columns"));
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Export quotes only a text that begins with a quotation mark; a spreadsheet that quotes
      // every text may have quoted the header too.
      const bool as_export_writes =
          !recognised_ || !cells[c].quoted || cells[c].text.starts_with(kQuote);
      const TsvEscapes escapes = as_export_writes ? escapes_ : TsvEscapes::Recognise;
      if (Status cell = read_cell(format_, escapes, cells[c].text, row_[c]); !cell) {
        return records_->error(row, line, to_utf8(columns_[c]) + ": " + cell.error().message);
      }
    }
    line_ = line;
    row_number_ = row;
    return true;
  }
}

}  // namespace velkaro::tools
