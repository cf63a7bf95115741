// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader's lowest layer: the file's pages and their types, the slot table of a data page,
// and the row pointers (pg_row) that lead from a row to another, overflow rows among them.
// Every check gives a Damaged error that names the file; a `Describe` names what points where,
// and is called only on failure, as these checks run for every value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/file_copy.h"
#include "jet/format.h"

namespace velkaro::jet {

// The file's pages, decoded, shared by a database and its tables.
struct PageFile {
  FileCopy bytes;
  std::uint32_t page_count = 0;  // set once the length is checked
  std::string label;             // the file's name in messages

  ByteView all() const noexcept { return ByteView(bytes.bytes()); }
  std::size_t size() const noexcept { return bytes.bytes().size(); }
  // Page `number`, which must be < page_count (so its offset fits in size_t).
  ByteView page(std::uint64_t number) const noexcept {
    return all().sub(static_cast<std::size_t>(number * kPageSize), kPageSize);
  }
};

// Where a row's bytes lie, after any overflow pointer has been followed.
struct RowLocation {
  std::uint32_t page = 0;
  std::uint16_t begin = 0;
  std::uint16_t end = 0;
};

// "FILE: damaged: what".
Error damaged(const PageFile& file, const std::string& what);

// "data page", "table-definition page", ...
std::string page_kind(std::uint8_t type);

// Page `number` of the file, checked to be of `type`; `what()` names what points to it.
template <class Describe>
Result<ByteView> page_of_type(const PageFile& file, std::uint64_t number, std::uint8_t type,
                              const Describe& what) {
  if (number == 0 || number >= file.page_count) {
    return damaged(file, what() + " points to page " + std::to_string(number) +
                             ", outside the file's " + std::to_string(file.page_count) + " pages");
  }
  const ByteView page = file.page(number);
  if (page.u8(0) != type) {
    return damaged(file, what() + " points to page " + std::to_string(number) +
                             ", which is not a " + page_kind(type));
  }
  return page;
}

// The slots of a data page: the row-offset table.
class SlotTable {
 public:
  // Damaged when the page claims more rows than its offset table can hold.
  static Result<SlotTable> of(const PageFile& file, ByteView page, std::uint32_t number);

  std::uint16_t count() const noexcept { return count_; }
  std::uint16_t entry(std::uint16_t slot) const noexcept {
    return page_.u16(kDataPageRowOffsetsOffset + 2 * std::size_t{slot});
  }

  // The bytes of row `slot`, whatever its flags: from its offset up to the offset of the row
  // before it (rows are packed from the page's end down). Checked for every slot of a page, this
  // checks the whole offset table: in order, so that no two rows share bytes.
  Result<RowLocation> location(const PageFile& file, std::uint16_t slot) const;

 private:
  SlotTable(ByteView page, std::uint32_t number, std::uint16_t count)
      : page_(page), number_(number), count_(count) {}
  ByteView page_;
  std::uint32_t number_;
  std::uint16_t count_;
};

inline ByteView row_bytes(const PageFile& file, const RowLocation& row) {
  return file.all().sub(std::size_t{row.page} * kPageSize + row.begin, row.end - row.begin);
}

// The row a pg_row pointer (page << 8 | slot) names, on a data page.
template <class Describe>
Result<RowLocation> pointed_row(const PageFile& file, std::uint32_t pointer, const Describe& what) {
  const std::uint32_t number = pointer >> 8;
  const auto slot = static_cast<std::uint16_t>(pointer & 0xFF);
  Result<ByteView> page = page_of_type(file, number, kPageTypeData, what);
  if (!page) return std::move(page).error();
  Result<SlotTable> slots = SlotTable::of(file, *page, number);
  if (!slots) return std::move(slots).error();
  if (slot >= slots->count()) {
    return damaged(file, what() + " points to row " + std::to_string(slot) + " of page " +
                             std::to_string(number) + ", which has " +
                             std::to_string(slots->count()) + " rows");
  }
  return slots->location(file, slot);
}

// The body of the overflow row whose stub is `stub`, on a data page of the table defined on
// `definition_page`; `what` names the table's definition. A body may itself be another stub.
// The body is added to `moved_rows` (pg_rows), so that a scan skips it in its own slot, and only
// one stub may lead to it: otherwise it would be read twice.
Result<RowLocation> follow_overflow(const PageFile& file, RowLocation stub,
                                    std::uint32_t definition_page, const std::string& what,
                                    std::unordered_set<std::uint32_t>& moved_rows);

}  // namespace velkaro::jet
