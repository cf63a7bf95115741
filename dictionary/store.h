// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dictionary store: table 表1 of the dictionary file, its five fields, and its rows in table
// order, which the lookups walk. Every row is read and checked at open. The fields a scan compares
// (字形, 拼音) are decoded into one contiguous buffer each, so that a scan touches only the fields
// it reads; the notes stay in the store's copy of the file where it holds them as plain
// UTF-16LE, the column holding only where each lies and its length.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#ifndef VELKARO_BYTES_ONLY
#include <filesystem>
#endif
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "dictionary/field_value.h"
#include "jet/file_copy.h"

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

// All values of one field, in row order: each text in the column's own buffer, or kept where the
// dictionary file stores it (UTF-16LE), in the copy of the file that the store keeps.
class Column {
 public:
  void append(FieldValue value);
  // Appends the rows of `rows`, a column that keeps texts in the same file, and empties it
  // (reserve() the rows first).
  void append(Column&& rows);
  // Appends one row whose text `write(units)` appends to `units`, the texts of the column's own
  // buffer so far; `write` gives a Result<bool>, false for Null. An error leaves the column as it
  // was.
  template <class Write>
  Status append_written(Write&& write);
  // Lets append_kept keep texts that lie in `file` (at most 2 GiB), which must outlive the
  // column.
  void keep_texts_in(std::span<const std::uint8_t> file) noexcept { file_ = file; }
  // Appends the text whose UTF-16LE bytes `text` are, inside the bytes keep_texts_in gave.
  void append_kept(std::span<const std::uint8_t> text);
  // True when row `row`'s text is kept in the file.
  bool is_kept(std::size_t row) const noexcept {
    return entries_[row].size != kNull && (entries_[row].size & kKept) != 0;
  }
  // Sets row `row` (< size()) to what `write` appends, as append_written does.
  template <class Write>
  Status replace_written(std::size_t row, Write&& write);
  void reserve(std::size_t rows, std::size_t units);

  std::size_t size() const noexcept { return entries_.size(); }
  FieldValue at(std::size_t row) const noexcept {
    const Entry entry = entries_[row];
    if (entry.size == kNull) return FieldValue::null();
    if ((entry.size & kKept) != 0) {
      return FieldValue::little_endian(file_.data() + entry.begin, entry.size & ~kKept);
    }
    return FieldValue(std::u16string_view(units_.data() + entry.begin, entry.size));
  }

 private:
  struct Entry {
    std::uint32_t begin;  // code units into units_, or bytes into file_ for a kept text
    std::uint32_t size;   // code units, kKept added for a kept text; kNull for Null
  };
  static constexpr std::uint32_t kNull = 0xFFFF'FFFF;
  static constexpr std::uint32_t kKept = 0x8000'0000;
  static constexpr std::size_t kMaxUnits = kKept - 1;

  template <class Write>
  Result<Entry> written(Write&& write);

  std::u16string units_;               // the column's own texts, back to back
  std::span<const std::uint8_t> file_;  // where the kept texts lie
  std::vector<Entry> entries_;          // one a row
};

template <class Write>
Status Column::append_written(Write&& write) {
  Result<Entry> entry = written(std::forward<Write>(write));
  if (!entry) return std::move(entry).error();
  entries_.push_back(*entry);
  return Done{};
}

template <class Write>
Status Column::replace_written(std::size_t row, Write&& write) {
  Result<Entry> entry = written(std::forward<Write>(write));
  if (!entry) return std::move(entry).error();
  entries_[row] = *entry;
  return Done{};
}

template <class Write>
Result<Column::Entry> Column::written(Write&& write) {
  const std::size_t begin = units_.size();
  Result<bool> present = write(units_);
  if (!present) {
    units_.resize(begin);
    return std::move(present).error();
  }
  assert(*present || units_.size() == begin);
  assert(units_.size() - begin <= kMaxUnits);
  assert(units_.size() <= std::numeric_limits<std::uint32_t>::max());
  if (!*present) return Entry{0, kNull};
  return Entry{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(units_.size() - begin)};
}

class Store;

// One row of the store, valid while the store lives.
class Row {
 public:
  FieldValue read(Field field) const noexcept;
  std::size_t index() const noexcept { return index_; }

 private:
  friend class Store;
  friend class RowRange;
  Row(const Store& store, std::size_t index) noexcept : store_(&store), index_(index) {}
  const Store* store_;
  std::size_t index_;
};

// Every row of a store, in table order: for (const Row row : store.rows()).
class RowRange {
 public:
  class iterator {
   public:
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    iterator() noexcept = default;
    Row operator*() const noexcept { return Row(*store_, index_); }
    iterator& operator++() noexcept {
      ++index_;
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.index_ == b.index_;
    }

   private:
    friend class RowRange;
    iterator(const Store& store, std::size_t index) noexcept : store_(&store), index_(index) {}
    const Store* store_ = nullptr;
    std::size_t index_ = 0;
  };

  iterator begin() const noexcept { return iterator(*store_, 0); }
  iterator end() const noexcept { return iterator(*store_, size_); }
  std::size_t size() const noexcept { return size_; }

 private:
  friend class Store;
  RowRange(const Store& store, std::size_t size) noexcept : store_(&store), size_(size) {}
  const Store* store_;
  std::size_t size_;
};

// An open dictionary. There is no closed state: a failed open gives an Error, never a Store.
class Store {
 public:
#ifndef VELKARO_BYTES_ONLY
  // program_folder/data/字库.mdb, table 表1, the five fields by name.
  static Result<Store> open(const std::filesystem::path& program_folder,
                            std::u16string_view password);
  // The same for a given file.
  static Result<Store> open_file(const std::filesystem::path& file, std::u16string_view password);
#endif
  // The same for the bytes of a file, read on the calling thread alone, with the same checks
  // and errors but those of the file system; `label` names the file in messages.
  static Result<Store> open_bytes(jet::FileCopy bytes, std::u16string_view password,
                                  const std::string& label);

  // A store over rows already in memory; every column must have the same size.
  explicit Store(std::array<Column, kFieldCount> columns);
  // The same over columns that keep texts in the bytes that `file` holds.
  Store(std::array<Column, kFieldCount> columns, std::shared_ptr<const void> file);

  // Every row of the dictionary, tens of MiB: moved, never copied.
  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The rows in table order; an empty table has none.
  RowRange rows() const noexcept { return RowRange(*this, row_count_); }
  // Row `index` (< row_count()).
  Row row(std::size_t index) const noexcept {
    assert(index < row_count_);
    return Row(*this, index);
  }

  std::size_t row_count() const noexcept { return row_count_; }
  const Column& column(Field field) const noexcept {
    return columns_[static_cast<std::size_t>(field)];
  }

 private:
  std::shared_ptr<const void> file_;  // the copy of the file, where texts are kept
  std::array<Column, kFieldCount> columns_;
  std::size_t row_count_ = 0;
};

inline FieldValue Row::read(Field field) const noexcept {
  return store_->column(field).at(index_);
}

#ifndef VELKARO_BYTES_ONLY
// program_folder/data/字库.mdb
std::filesystem::path dictionary_path(const std::filesystem::path& program_folder);
#endif

}  // namespace velkaro::dictionary
