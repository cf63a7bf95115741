#include "tools/velkaro-dict/source_table.h"

#include <array>
#include <cstddef>
#include <optional>

#include "base/utf8.h"
#include "dictionary/dictionary_table_spec.h"
#include "dictionary/store.h"

namespace velkaro::tools {

namespace {

using dictionary::Field;
using dictionary::kFieldCount;

constexpr std::u16string_view kNullCell = u"\\N";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::u16string_view> split_cells(std::u16string_view line) {
  std::vector<std::u16string_view> cells;
  std::size_t begin = 0;
  for (std::size_t tab = line.find(u'\t'); tab != std::u16string_view::npos;
       tab = line.find(u'\t', begin)) {
    cells.push_back(line.substr(begin, tab - begin));
    begin = tab + 1;
  }
  cells.push_back(line.substr(begin));
  return cells;
}

// One cell: Null, or the text with its escapes resolved.
Result<jet::Cell> unescape(std::u16string_view cell) {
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
      case u'N':
        return Error{ErrorCode::InvalidInput, "\\N (Null) must be the whole cell"};
      default:
        return Error{ErrorCode::InvalidInput,
                     "unknown escape \\" + to_utf8(cell.substr(i, 1)) +
                         " (known: \\\\ \\t \\n \\r, and \\N for Null)"};
    }
  }
  return jet::Cell{std::move(text)};
}

// The position of each field among the header's cells.
Result<std::array<std::size_t, kFieldCount>> read_header(std::u16string_view line) {
  constexpr std::size_t kUnset = kFieldCount;
  std::array<std::size_t, kFieldCount> position;
  position.fill(kUnset);
  const std::vector<std::u16string_view> names = split_cells(line);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<Field> field = dictionary::field_from_name(names[i]);
    if (!field) {
      return Error{ErrorCode::InvalidInput,
                   "unknown column \"" + to_utf8(names[i]) +
                       "\" (the columns are 字形, 形音义, 拼音, 例, 相关典籍)"};
    }
    std::size_t& slot = position[static_cast<std::size_t>(*field)];
    if (slot != kUnset) {
      return Error{ErrorCode::InvalidInput, "column " + to_utf8(names[i]) + " appears twice"};
    }
    slot = i;
  }
  for (const Field field : dictionary::kAllFields) {
    if (position[static_cast<std::size_t>(field)] == kUnset) {
      return Error{ErrorCode::InvalidInput,
                   "missing column " + to_utf8(dictionary::field_name(field))};
    }
  }
  return position;
}

}  // namespace

Result<std::vector<std::vector<jet::Cell>>> parse_source_table(std::string_view text,
                                                               std::string_view source_name) {
  const auto error = [source_name](std::size_t line, const std::string& reason) {
    return Error{ErrorCode::InvalidInput,
                 std::string(source_name) + ":" + std::to_string(line) + ": " + reason};
  };
  const jet::TableSpec table = dictionary::dictionary_table_spec();
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());

  std::optional<std::array<std::size_t, kFieldCount>> position;
  std::vector<std::vector<jet::Cell>> rows;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view raw_line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (raw_line.ends_with('\r')) raw_line.remove_suffix(1);
    auto decoded = from_utf8(raw_line);
    if (!decoded) return error(line_number, decoded.error().message + " of the line");
    const std::u16string& line = *decoded;

    if (!position) {
      auto header = read_header(line);
      if (!header) return error(line_number, header.error().message);
      position = *header;
      continue;
    }
    const std::vector<std::u16string_view> cells = split_cells(line);
    if (cells.size() != kFieldCount) {
      return error(line_number, std::to_string(cells.size()) +
                                    (cells.size() == 1 ? " cell" : " cells") +
                                    "; the header names " + std::to_string(kFieldCount) +
                                    " columns");
    }
    std::vector<jet::Cell>& row = rows.emplace_back(kFieldCount);
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      const jet::ColumnSpec& column = table.columns[f];
      const auto cell_error = [&](const Error& reason) {
        return error(line_number, to_utf8(column.name) + ": " + reason.message);
      };
      auto cell = unescape(cells[(*position)[f]]);
      if (!cell) return cell_error(cell.error());
      row[f] = std::move(*cell);
      if (Status fits = jet::check_cell(column, row[f]); !fits) return cell_error(fits.error());
    }
  }
  if (!position) return error(1, "empty file; the first line must name the columns");
  return rows;
}

}  // namespace velkaro::tools
