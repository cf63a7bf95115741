// SPDX-License-Identifier: GPL-3.0-or-later
#include "dictionary/store.h"

#include <cassert>
#include <limits>

namespace velkaro::dictionary {

// Builds columns row by row and hands five of them to a store that walks them with one cursor. A
// column gets a row as text copied into its own buffer or as a position in the file's bytes, and
// whole columns can be joined end to end. The store then holds those bytes for as long as it needs
// the positions.
std::optional<Field> field_from_name(std::u16string_view name) noexcept {
  for (Field field : kAllFields) {
    if (field_name(field) == name) return field;
  }
  return std::nullopt;
}

void Column::append(FieldValue value) {
  // Null is marked in the size, so an empty text, with size 0, stays distinct from it.
  if (value.is_null()) {
    entries_.push_back({0, kNull});
    return;
  }
  const std::size_t begin = units_.size();
  assert(value.size() <= kMaxUnits);
  assert(begin + value.size() <= std::numeric_limits<std::uint32_t>::max());
  units_.append(value.to_u16string());
  entries_.push_back(
      {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(value.size())});
}

void Column::append(Column&& rows) {
  assert(rows.file_.data() == file_.data() || rows.file_.empty() || file_.empty());
  const std::size_t offset = units_.size();
  assert(offset + rows.units_.size() <= std::numeric_limits<std::uint32_t>::max());
  units_.append(rows.units_);
  for (Entry entry : rows.entries_) {
    // Own texts move behind the existing units: with 10 already there, begin 4 becomes 14. Kept
    // texts count bytes from the file's start, so they stay put.
    if (entry.size != kNull && (entry.size & kKept) == 0) {
      entry.begin += static_cast<std::uint32_t>(offset);
    }
    entries_.push_back(entry);
  }
  rows = Column();
}

void Column::append_kept(std::span<const std::uint8_t> text) {
  const std::size_t begin = static_cast<std::size_t>(text.data() - file_.data());
  assert(text.size() % 2 == 0 && text.size() / 2 <= kMaxUnits);
  assert(begin <= file_.size() && text.size() <= file_.size() - begin);
  assert(file_.size() <= std::numeric_limits<std::uint32_t>::max());
  // Three units at byte 100 are stored as {100, 0x80000003}.
  entries_.push_back({static_cast<std::uint32_t>(begin),
                      static_cast<std::uint32_t>(text.size() / 2) | kKept});
}

void Column::reserve(std::size_t rows, std::size_t units) {
  units_.reserve(units);
  entries_.reserve(rows);
}

Store::Store(std::array<Column, kFieldCount> columns) : Store(std::move(columns), nullptr) {}

Store::Store(std::array<Column, kFieldCount> columns, std::shared_ptr<const void> file)
    : file_(std::move(file)), columns_(std::move(columns)) {
  row_count_ = columns_[0].size();
  for ([[maybe_unused]] const Column& column : columns_) assert(column.size() == row_count_);
}

#ifndef VELKARO_BYTES_ONLY
std::filesystem::path dictionary_path(const std::filesystem::path& program_folder) {
  return program_folder / "data" / std::filesystem::path(u8"字库.mdb");
}
#endif

}  // namespace velkaro::dictionary
