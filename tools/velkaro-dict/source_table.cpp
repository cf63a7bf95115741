// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/source_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "dictionary/dictionary_table_spec.h"
#include "dictionary/store.h"
#include "tools/velkaro-dict/encoding.h"
#include "tools/velkaro-dict/source_error.h"

namespace velkaro::tools {

namespace {

using dictionary::Field;
using dictionary::kFieldCount;

// The names of 形音义 and 相关典籍 in traditional characters, which Big5 can hold (it has no 义
// or 关); the other three names are the same in both.
constexpr std::pair<std::u16string_view, Field> kTraditionalNames[] = {
    {u"形音義", Field::Notes}, {u"相關典籍", Field::Sources}};

// An exact match only: the dictionary's own names are tried first, then the two traditional
// spellings, and nullopt leaves the caller to refuse the column.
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
  // Or-ed into the first loop's result, so either spelling is enough and a name already found in
  // simplified characters is not lost.
  for (const auto& [traditional, field] : kTraditionalNames) {
    named[static_cast<std::size_t>(field)] |= line.find(traditional) != std::u16string_view::npos;
  }
  return std::all_of(named.begin(), named.end(), [](bool is_named) { return is_named; });
}

// The position of each field among the header's columns.
Result<std::array<std::size_t, kFieldCount>> read_header(const std::vector<std::u16string>& names) {
  // No stored position can equal this mark: a column at index kFieldCount would follow kFieldCount
  // distinct known ones, so it is refused as unknown or repeated before it is stored.
  constexpr std::size_t kUnset = kFieldCount;
  std::array<std::size_t, kFieldCount> position;
  position.fill(kUnset);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<Field> field = field_named(names[i]);
    if (!field) {
      return Error{
          ErrorCode::InvalidInput,
          "unknown column \"" + to_utf8(names[i]) +
              "\" (the columns are 字形, 形音义 or 形音義, 拼音, 例, 相关典籍 or 相關典籍)"};
    }
    std::size_t& slot = position[static_cast<std::size_t>(*field)];
    // Both spellings lead to one slot, so a header with 形音义 and 形音義 is refused here too.
    if (slot != kUnset) {
      return Error{ErrorCode::InvalidInput, "column " + to_utf8(names[i]) + " appears twice"};
    }
    slot = i;
  }
  // With unknown and repeated columns already refused, passing this check means the positions are
  // a permutation of 0 to kFieldCount - 1, which next() relies on.
  for (const Field field : dictionary::kAllFields) {
    if (position[static_cast<std::size_t>(field)] == kUnset) {
      return Error{ErrorCode::InvalidInput,
                   "missing column " + to_utf8(dictionary::field_name(field))};
    }
  }
  return position;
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

// The index counts UTF-16 code units from 0, so a result of 0 is a find and callers must test the
// optional itself. For "ab", a tab and U+0001 it gives 3, as the tab is let through.
std::optional<std::size_t> control_character_at(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') return i;
  }
  return std::nullopt;
}

SourceTableReader::SourceTableReader(std::unique_ptr<TextDecoder> decoder,
                                     std::string source_name)
    : decoder_(std::move(decoder)),
      source_name_(std::move(source_name)),
      spec_(dictionary::dictionary_table_spec()),
      row_(kFieldCount) {}

Result<SourceTableReader> SourceTableReader::open(ByteSource& bytes, std::string source_name,
                                                  const SourceOptions& options) {
  // The name is copied twice here, as the table takes the original by move below and next() needs
  // the reader's copy for its errors.
  SourceTableReader reader(
      std::make_unique<TextDecoder>(bytes, options.encoding, names_every_field, source_name),
      source_name);
  std::array<std::size_t, kFieldCount>& position = reader.position_;
  const auto header = [&position](const std::vector<std::u16string>& columns) -> Status {
    auto found = read_header(columns);
    if (!found) return std::move(found).error();
    position = *found;
    return Done{};
  };
  // The table's read callback keeps a reference to the decoder. The decoder lives on the heap
  // behind a unique_ptr, so its address holds when the reader is moved out to the caller.
  TextDecoder& decoder = *reader.decoder_;
  // Recognised escapes become literal when the encoding option names UTF-16; every other choice
  // passes unchanged.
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

Result<bool> SourceTableReader::next() {
  Result<bool> read = table_->next();
  // An error or the end of the table returns before row_ is touched, so it still holds the
  // previous row's cells.
  if (!read || !*read) return read;
  std::vector<jet::Cell>& cells = table_->row();
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    // Swapped, so that each cell's storage is used again for the next row.
    std::swap(row_[f], cells[position_[f]]);
    // The index f serves both the spec's columns and position_, so the spec must list its columns
    // in the order of the Field values.
    const jet::ColumnSpec& column = spec_.columns[f];
    Status fits = jet::check_cell(column, row_[f]);
    // A Null cell has no text to search, and a cell that already failed keeps its first reason.
    if (fits && row_[f]) fits = refuse_control_characters(*row_[f]);
    if (!fits) {
      // The message gives the spec's column name, whichever spelling the header used. The cells
      // after this one are not yet swapped in, so row_ is a mix of two rows after an error.
      return row_error(source_name_, table_->row_number(), table_->line(),
                       to_utf8(column.name) + ": " + fits.error().message);
    }
  }
  return true;
}

}  // namespace velkaro::tools
