// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/source_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "dictionary/dictionary_table_layout.h"
#include "dictionary/store.h"
#include "texttable/workbook.h"
#include "texttable/encoding.h"
#include "texttable/source_error.h"

namespace velkaro::tools {

namespace {

using dictionary::Field;
using dictionary::kFieldCount;

// The names of 形音义 and 相关典籍 in traditional characters, which Big5 can hold (it has no 义
// or 关); the other three names are the same in both.
constexpr std::pair<std::u16string_view, Field> kTraditionalNames[] = {
    {u"形音義", Field::Notes}, {u"相關典籍", Field::Sources}};

std::optional<Field> field_named(std::u16string_view name) {
  if (const std::optional<Field> field = dictionary::field_from_name(name)) return field;
  for (const auto& [traditional, field] : kTraditionalNames) {
    if (name == traditional) return field;
  }
  return std::nullopt;
}

// Whether `line` holds a name of every field, as a header line does.
bool names_every_field(std::u16string_view line) {
  std::array<bool, kFieldCount> named{};
  for (const Field field : dictionary::kAllFields) {
    named[static_cast<std::size_t>(field)] =
        line.find(dictionary::field_name(field)) != std::u16string_view::npos;
  }
  for (const auto& [traditional, field] : kTraditionalNames) {
    named[static_cast<std::size_t>(field)] |= line.find(traditional) != std::u16string_view::npos;
  }
  return std::all_of(named.begin(), named.end(), [](bool is_named) { return is_named; });
}

constexpr std::string_view kFieldNames =
    "the columns are 字形, 形音义 or 形音義, 拼音, 例, 相关典籍 or 相關典籍";

// Why the header's name of column `column` names no field, with what the spreadsheet or the
// editor can do.
std::string unknown_name(std::u16string_view name, std::size_t column) {
  const std::string letters = texttable::column_letters(column);
  if (name.empty()) {
    return "column " + letters + " has no name: the first row must name every column (" +
           std::string(kFieldNames) + "); delete the column if it holds nothing, or name it";
  }
  const std::string unknown = "unknown column \"" + to_utf8(name) + "\" (column " + letters + ")";
  if (name.front() == 0xFEFF) {
    return "column " + letters + "'s name \"" + to_utf8(name.substr(1)) +
           "\" begins with an invisible byte-order mark (U+FEFF), which a spreadsheet or an "
           "editor put there: save the table again as UTF-8 CSV, or delete the name's first "
           "character and type the name again";
  }
  if (name.find(u';') != std::u16string_view::npos) {
    return unknown + ", which holds ;: the table was saved with ; between its cells; save it "
                     "again as CSV with the comma as the field delimiter";
  }
  if (name.find(u',') != std::u16string_view::npos) {
    return unknown + ", which holds commas: the table is CSV; name it .csv or give --format csv";
  }
  return unknown + ": " + std::string(kFieldNames);
}

// The position of each field among the header's columns.
Result<std::array<std::size_t, kFieldCount>> read_header(const std::vector<std::u16string>& names) {
  constexpr std::size_t kUnset = kFieldCount;
  std::array<std::size_t, kFieldCount> position;
  position.fill(kUnset);
  if (std::none_of(names.begin(), names.end(), [](const std::u16string& name) {
        return field_named(name) || (!name.empty() && name.front() == 0xFEFF);
      }) && names.size() > 1) {
    return Error{ErrorCode::InvalidInput, "the first row names none of the columns (" +
                                              std::string(kFieldNames) +
                                              "): is the header row missing? Add one above the "
                                              "rows"};
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<Field> field = field_named(names[i]);
    if (!field) return Error{ErrorCode::InvalidInput, unknown_name(names[i], i)};
    std::size_t& slot = position[static_cast<std::size_t>(*field)];
    if (slot != kUnset) {
      return Error{ErrorCode::InvalidInput, "column " + to_utf8(names[i]) +
                                                " appears twice (columns " +
                                                texttable::column_letters(slot) + " and " +
                                                texttable::column_letters(i) + ")"};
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

bool is_wide_character(char16_t unit) {
  return (unit >= 0x2E80 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
         (unit >= 0xFF00 && unit <= 0xFFEF) || is_high_surrogate(unit) || is_low_surrogate(unit);
}

// Where a legacy encoding's ? seems to stand for a character it lacks: a ? beside a Chinese
// character or full-width form, or a 字形 of nothing but ?.
std::optional<std::size_t> replaced_character_at(std::u16string_view text, bool glyph) {
  if (glyph && !text.empty() && text.find_first_not_of(u'?') == std::u16string_view::npos) {
    return 0;
  }
  for (std::size_t at = text.find(u'?'); at != std::u16string_view::npos;
       at = text.find(u'?', at + 1)) {
    if ((at > 0 && is_wide_character(text[at - 1])) ||
        (at + 1 < text.size() && is_wide_character(text[at + 1]))) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace

Status refuse_control_characters(std::u16string_view text) {
  const std::optional<std::size_t> at = control_character_at(text);
  if (!at) return Done{};
  return Error{ErrorCode::InvalidInput,
               code_unit_name(text[*at]) + " at character " +
                   std::to_string(characters_before(text, *at) + 1) +
                   ": a control character, which other programs cut the text at or drop "
                   "(only tab, line feed and carriage return may stand in a text)"};
}

std::optional<std::size_t> control_character_at(std::u16string_view text) {
  // Blocks without a unit below U+0020 are passed over whole (a test the compiler vectorises).
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    bool low = false;
    for (std::size_t k = 0; k < kBlock; ++k) low |= text[i + k] < 0x20;
    if (low) break;
  }
  for (; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') return i;
  }
  return std::nullopt;
}

SourceTableReader::SourceTableReader(std::unique_ptr<TextDecoder> decoder,
                                     std::string source_name)
    : decoder_(std::move(decoder)),
      source_name_(std::move(source_name)),
      layout_(dictionary::dictionary_table_layout()),
      row_(kFieldCount) {}

Result<SourceTableReader> SourceTableReader::open(ByteSource& bytes, std::string source_name,
                                                  const SourceOptions& options) {
  SourceTableReader reader(
      std::make_unique<TextDecoder>(bytes, options.encoding, names_every_field, source_name),
      source_name);
  Result<std::string_view> head = bytes.read();
  if (!head) return std::move(head).error();
  if (texttable::looks_like_zip(*head)) {
    if (Status opened = reader.open_worksheet(bytes, std::string(*head)); !opened) {
      return std::move(opened).error();
    }
    return reader;
  }
  if (texttable::looks_like_ole(*head)) {
    return Error{ErrorCode::InvalidInput,
                 source_name + ": an Excel 97-2003 workbook (.xls), which build does not read: "
                               "save it from the spreadsheet as .xlsx or .ods (or as CSV in "
                               "UTF-8)"};
  }
  if (Status rewound = bytes.rewind(); !rewound) return std::move(rewound).error();
  if (!options.encoding.empty() && !is_utf16_name(options.encoding) &&
      !is_utf8_name(options.encoding)) {
    reader.legacy_encoding_ = options.encoding;
  }
  std::array<std::size_t, kFieldCount>& position = reader.position_;
  const auto header = [&position](const std::vector<std::u16string>& columns) -> Status {
    auto found = read_header(columns);
    if (!found) return std::move(found).error();
    position = *found;
    return Done{};
  };
  TextDecoder& decoder = *reader.decoder_;
  auto table = TextTableReader::open(
      [&decoder](std::u16string& text) { return decoder.read(text); }, options.format,
      std::move(source_name), header,
      options.escapes == TsvEscapes::Recognise && is_utf16_name(options.encoding)
          ? TsvEscapes::Literal
          : options.escapes);
  if (!table) return std::move(table).error();
  reader.table_.emplace(std::move(*table));
  return reader;
}

Status SourceTableReader::check_field(std::size_t field) const {
  Status fits = jet::check_cell(layout_.columns[field], row_[field]);
  if (fits && row_[field]) fits = refuse_control_characters(*row_[field]);
  return fits;
}

Result<bool> SourceTableReader::next() {
  if (worksheet_) return next_in_worksheet();
  Result<bool> read = table_->next();
  if (!read || !*read) return read;
  std::vector<jet::Cell>& cells = table_->row();
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    // Swapped, so that each cell's storage is used again for the next row.
    std::swap(row_[f], cells[position_[f]]);
    if (Status fits = check_field(f); !fits) {
      return row_error(source_name_, table_->row_number(), table_->line(),
                       to_utf8(layout_.columns[f].name) + ": " + fits.error().message);
    }
    const std::optional<std::size_t> replaced =
        legacy_encoding_.empty() || !row_[f]
            ? std::nullopt
            : replaced_character_at(*row_[f], static_cast<Field>(f) == Field::Glyph);
    if (replaced) {
      const std::u16string_view text = *row_[f];
      const std::size_t from = *replaced > 10 ? *replaced - 10 : 0;
      return row_error(
          source_name_, table_->row_number(), table_->line(),
          to_utf8(layout_.columns[f].name) + ": \"" + to_utf8(text.substr(from, 30)) +
              "\" holds ? where a character seems to have stood (at character " +
              std::to_string(characters_before(text, *replaced) + 1) +
              "): the spreadsheet saved the table in an encoding that lacks characters of it "
              "(as Windows-936 (GBK) and Big5 lack many; " + legacy_encoding_ +
              " was named) and wrote ? for each, so they are lost in this file; save the table "
              "again from the spreadsheet as CSV in UTF-8 (character set Unicode (UTF-8)), or as "
              ".ods or .xlsx, and build that");
    }
  }
  return true;
}

namespace {

// What the editor can do about a cell a spreadsheet made into something other than a text.
std::string not_a_text(const texttable::WorkbookCell& cell) {
  std::string reason = std::string(texttable::cell_kind_name(cell.kind)) + " (" +
                       to_utf8(cell.text) + "), not a text: ";
  if (cell.kind == texttable::CellKind::Formula) {
    return reason +
           "the spreadsheet took a text that begins with = for a formula; format the column as "
           "text, type the text again (in Excel with ' before it) and save";
  }
  return reason +
         "the spreadsheet turned the text into a value of its own; format the column as text "
         "(Format Cells: Text), type the text again and save (a text from export's workbook "
         "stays a text)";
}

}  // namespace

Status SourceTableReader::open_worksheet(ByteSource& bytes, std::string head) {
  for (Result<std::string_view> piece = bytes.read();; piece = bytes.read()) {
    if (!piece) return std::move(piece).error();
    if (piece->empty()) break;
    head.append(*piece);
  }
  Result<texttable::Worksheet> sheet = texttable::read_first_worksheet(head);
  if (!sheet) return Error{sheet.error().code, source_name_ + ": " + sheet.error().message};
  worksheet_ = std::make_unique<texttable::Worksheet>(std::move(*sheet));
  if (worksheet_->rows.empty()) {
    return Error{ErrorCode::InvalidInput,
                 source_name_ + ": the first worksheet is empty; its first row must name the "
                                "columns"};
  }
  const texttable::WorkbookRow& header = worksheet_->rows.front();
  std::vector<std::u16string> names(header.cells.back().column + 1);
  for (const texttable::WorkbookCell& cell : header.cells) {
    if (cell.kind != texttable::CellKind::Text) {
      return Error{ErrorCode::InvalidInput, source_name_ + ": " +
                                                texttable::cell_name(cell.column, header.number) +
                                                ": a column name is " + not_a_text(cell)};
    }
    names[cell.column] = cell.text;
  }
  auto found = read_header(names);
  if (!found) {
    return Error{ErrorCode::InvalidInput,
                 source_name_ + ": row " + std::to_string(header.number) + ": " +
                     found.error().message};
  }
  position_ = *found;
  sheet_row_ = 1;
  sheet_row_number_ = header.number;
  sheet_cells_.resize(names.size());
  sheet_names_ = std::move(names);
  return Done{};
}

// The next row of the worksheet; a row left empty between two rows is a row of empty texts.
Result<bool> SourceTableReader::next_in_worksheet() {
  if (sheet_row_ == worksheet_->rows.size()) return false;
  const texttable::WorkbookRow& row = worksheet_->rows[sheet_row_];
  const std::size_t number = ++sheet_row_number_;
  for (jet::Cell& cell : sheet_cells_) cell.emplace();
  if (row.number == number) {
    ++sheet_row_;
    for (const texttable::WorkbookCell& cell : row.cells) {
      const std::string where = source_name_ + ": " + texttable::cell_name(cell.column, number);
      if (cell.column >= sheet_cells_.size()) {
        return Error{ErrorCode::InvalidInput,
                     where + ": a cell right of the named columns (the header names " +
                         std::to_string(sheet_cells_.size()) +
                         "); delete it, or the column, or name the column"};
      }
      if (cell.kind != texttable::CellKind::Text) {
        return Error{ErrorCode::InvalidInput,
                     where + " (row " + std::to_string(number) + ", " +
                         to_utf8(sheet_names_[cell.column]) + "): " + not_a_text(cell)};
      }
      read_csv_cell(cell.text, sheet_cells_[cell.column]);
    }
  }
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    std::swap(row_[f], sheet_cells_[position_[f]]);
    if (Status fits = check_field(f); !fits) {
      return Error{ErrorCode::InvalidInput,
                   source_name_ + ": " + texttable::cell_name(position_[f], number) + " (row " +
                       std::to_string(number) + ", " + to_utf8(layout_.columns[f].name) +
                       "): " + fits.error().message};
    }
  }
  return true;
}

}  // namespace velkaro::tools
