// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lowest layer: the file's pages and their types, the data page (read and written), and the
// row pointers (pg_row) that lead from a row to another, overflow rows among them.
// Every check gives a Damaged error that names the file; a `Describe` names what points where,
// and is called only on failure, as these checks run for every value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
  // Page `number`: past the file's end, a ReadPastEnd.
  Checked<FixedBytes<kPageSize>> page(std::uint64_t number) const noexcept {
    if (number >= page_count) return ReadPastEnd{number * kPageSize, kPageSize, size()};
    return all().fixed<kPageSize>(static_cast<std::size_t>(number * kPageSize));
  }
};

// Where a row's bytes lie, after any overflow pointer has been followed.
struct RowLocation {
  std::uint32_t page = 0;
  std::uint16_t begin = 0;
  std::uint16_t end = 0;
};

// A row pointer (pg_row): the page in the upper three bytes, the row (slot) in the low byte.
constexpr std::uint32_t row_pointer(std::uint32_t page, std::uint8_t slot) noexcept {
  return page << 8 | slot;
}


// "FILE: damaged: what".
Error damaged(const PageFile& file, const std::string& what);
// The same for an error a checked read gave: "FILE: damaged: what: its message".
Error damaged(const PageFile& file, const std::string& what, const Error& read);

// "data page", "table-definition page", ...
std::string page_kind(std::uint8_t type);

// Page `number` of the file, checked to be of `type`; `what()` names what points to it.
template <class Describe>
Result<FixedBytes<kPageSize>> page_of_type(const PageFile& file, std::uint64_t number,
                                           std::uint8_t type, const Describe& what) {
  if (number == 0 || number >= file.page_count) {
    return damaged(file, what() + " points to page " + std::to_string(number) +
                             ", outside the file's " + std::to_string(file.page_count) + " pages");
  }
  Checked<FixedBytes<kPageSize>> page = file.page(number);
  if (!page) return damaged(file, what(), page.error());
  if (page->u8<0>() != type) {
    return damaged(file, what() + " points to page " + std::to_string(number) +
                             ", which is not a " + page_kind(type));
  }
  return *page;
}

// A data page (type 0x01): a header naming the page's owner, and a table of row offsets with
// the rows packed from the page's end down, slot 0 nearest the end. Read with read(); written
// with a DataPage::Writer.
class DataPage {
 public:
  // The slot table of `page` (page `number`); Damaged when the page claims more rows than its
  // offset table can hold.
  static Result<DataPage> read(const PageFile& file, FixedBytes<kPageSize> page,
                               std::uint32_t number);

  // The TDEF page of the table the page belongs to, or kLongValuePageOwner.
  std::uint32_t owner() const noexcept { return page_.u32<kDataPageOwnerOffset>(); }
  std::uint16_t count() const noexcept { return count_; }
  // The offset entry of `slot`: its offset and flags.
  Checked<std::uint16_t> entry(std::uint16_t slot) const noexcept {
    return ByteView(page_.span()).u16(kDataPageRowOffsetsOffset + 2 * std::size_t{slot});
  }

  // The bytes of row `slot`, whatever its flags: from its offset up to the offset of the row
  // before it (rows are packed from the page's end down). Checked for every slot of a page, this
  // checks the whole offset table: in order, so that no two rows share bytes.
  Result<RowLocation> location(const PageFile& file, std::uint16_t slot) const;

  // A data page filled with rows from its end downward.
  class Writer {
   public:
    Writer(std::uint32_t number, std::uint32_t owner);

    bool fits(std::size_t row_length) const noexcept;
    // Adds `row`, which must fit; its row pointer.
    std::uint32_t add(std::span<const std::uint8_t> row);
    // The page, its row count and free space set.
    std::span<const std::uint8_t> finish();
    std::uint32_t number() const noexcept { return number_; }

   private:
    std::uint32_t number_;
    std::size_t rows_ = 0;
    std::size_t end_ = kPageSize;  // where the last row added begins
    std::array<std::uint8_t, kPageSize> page_{};
  };

 private:
  DataPage(FixedBytes<kPageSize> page, std::uint32_t number, std::uint16_t count)
      : page_(page), number_(number), count_(count) {}
  FixedBytes<kPageSize> page_;
  std::uint32_t number_;
  std::uint16_t count_;
};

// The bytes of a row that DataPage::location() gave.
inline Checked<ByteView> row_bytes(const PageFile& file, const RowLocation& row) {
  return file.all().sub(std::size_t{row.page} * kPageSize + row.begin, row.end - row.begin);
}

// The row a pg_row pointer (page << 8 | slot) names, on a data page.
template <class Describe>
Result<RowLocation> pointed_row(const PageFile& file, std::uint32_t pointer, const Describe& what) {
  const std::uint32_t number = pointer >> 8;
  const auto slot = static_cast<std::uint16_t>(pointer & 0xFF);
  Result<FixedBytes<kPageSize>> page = page_of_type(file, number, kPageTypeData, what);
  if (!page) return std::move(page).error();
  Result<DataPage> slots = DataPage::read(file, *page, number);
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
