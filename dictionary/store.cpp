#include "dictionary/store.h"

#include <cassert>
#include <limits>

namespace velkaro::dictionary {

std::optional<Field> field_from_name(std::u16string_view name) noexcept {
  for (Field field : kAllFields) {
    if (field_name(field) == name) return field;
  }
  return std::nullopt;
}

void Column::append(FieldValue value) {
  const std::u16string_view text = value.text();
  assert(units_.size() + text.size() <= std::numeric_limits<std::uint32_t>::max());
  units_.append(text);
  ends_.push_back(static_cast<std::uint32_t>(units_.size()));
  null_.push_back(value.is_null() ? 1 : 0);
}

void Column::reserve(std::size_t rows, std::size_t units) {
  units_.reserve(units);
  ends_.reserve(rows);
  null_.reserve(rows);
}

Store::Store(std::array<Column, kFieldCount> columns) : columns_(std::move(columns)) {
  row_count_ = columns_[0].size();
  for ([[maybe_unused]] const Column& column : columns_) assert(column.size() == row_count_);
  position_ = row_count_;
}

std::filesystem::path dictionary_path(const std::filesystem::path& program_folder) {
  return program_folder / "data" / std::filesystem::path(u8"字库.mdb");
}

}  // namespace velkaro::dictionary
