#pragma once
// The dictionary store: table 表1 of the dictionary file, its five fields, and the one row
// cursor the lookups walk. All rows are loaded at open; each field is kept in one contiguous
// buffer so that a scan touches only the fields it reads.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "dictionary/field_value.h"

namespace velkaro::dictionary {

// The five fields of a dictionary row, in their usual order.
enum class Field : std::uint8_t { Glyph, Notes, Reading, Examples, Sources };
inline constexpr std::size_t kFieldCount = 5;
inline constexpr std::array<Field, kFieldCount> kAllFields = {
    Field::Glyph, Field::Notes, Field::Reading, Field::Examples, Field::Sources};

// 字形, 形音义, 拼音, 例, 相关典籍.
constexpr std::u16string_view field_name(Field field) noexcept {
  constexpr std::array<std::u16string_view, kFieldCount> names = {u"字形", u"形音义", u"拼音",
                                                                   u"例", u"相关典籍"};
  return names[static_cast<std::size_t>(field)];
}
std::optional<Field> field_from_name(std::u16string_view name) noexcept;

inline constexpr std::u16string_view kTableName = u"表1";

// All values of one field, in row order.
class Column {
 public:
  void append(FieldValue value);
  // Appends one row whose text `write(units)` appends to `units`, the texts of all rows so far;
  // `write` gives a Result<bool>, false for Null. An error leaves the column as it was.
  template <class Write>
  Status append_written(Write&& write);
  void reserve(std::size_t rows, std::size_t units);

  std::size_t size() const noexcept { return null_.size(); }
  FieldValue at(std::size_t row) const noexcept {
    if (null_[row] != 0) return FieldValue::null();
    const std::uint32_t begin = row == 0 ? 0 : ends_[row - 1];
    return FieldValue(std::u16string_view(units_.data() + begin, ends_[row] - begin));
  }

 private:
  std::u16string units_;              // the texts of all rows, back to back
  std::vector<std::uint32_t> ends_;   // ends_[r]: end of row r's text in units_
  std::vector<std::uint8_t> null_;    // 1 where row r is Null
};

template <class Write>
Status Column::append_written(Write&& write) {
  const std::size_t begin = units_.size();
  Result<bool> present = write(units_);
  if (!present) {
    units_.resize(begin);
    return std::move(present).error();
  }
  assert(*present || units_.size() == begin);
  assert(units_.size() <= std::numeric_limits<std::uint32_t>::max());
  ends_.push_back(static_cast<std::uint32_t>(units_.size()));
  null_.push_back(*present ? 0 : 1);
  return Done{};
}

class Store;

// The current row of a scan.
class Row {
 public:
  FieldValue read(Field field) const noexcept;
  std::size_t index() const noexcept { return index_; }

 private:
  friend class Store;
  Row(const Store& store, std::size_t index) noexcept : store_(&store), index_(index) {}
  const Store* store_;
  std::size_t index_;
};

// An open dictionary. There is no closed state: a failed open gives an Error, never a Store.
class Store {
 public:
  // program_folder/data/字库.mdb, table 表1, the five fields by name.
  static Result<Store> open(const std::filesystem::path& program_folder,
                            std::u16string_view password);
  // The same for a given file.
  static Result<Store> open_file(const std::filesystem::path& file, std::u16string_view password);

  // A store over rows already in memory; every column must have the same size.
  explicit Store(std::array<Column, kFieldCount> columns);

  // Every row of the dictionary, tens of MiB: moved, never copied.
  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The cursor. After move_first() the cursor stands on the first row, or past the end when
  // the table is empty; current() hands out a row only while it stands on one.
  void move_first() noexcept { position_ = 0; }
  void move_next() noexcept {
    if (position_ < row_count_) ++position_;
  }
  bool at_end() const noexcept { return position_ >= row_count_; }
  std::optional<Row> current() const noexcept {
    if (at_end()) return std::nullopt;
    return Row(*this, position_);
  }

  std::size_t row_count() const noexcept { return row_count_; }
  const Column& column(Field field) const noexcept {
    return columns_[static_cast<std::size_t>(field)];
  }

 private:
  std::array<Column, kFieldCount> columns_;
  std::size_t row_count_ = 0;
  std::size_t position_ = 0;
};

inline FieldValue Row::read(Field field) const noexcept {
  return store_->column(field).at(index_);
}

// program_folder/data/字库.mdb
std::filesystem::path dictionary_path(const std::filesystem::path& program_folder);

}  // namespace velkaro::dictionary
