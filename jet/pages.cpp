// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/pages.h"

#include <cstring>
#include <utility>

namespace velkaro::jet {

namespace {

// Validates the slot table of a data page and follows overflow rows to the bytes they stand for. A
// SlotTable exists only once its claimed row count fits the page, and location() then derives a
// row's span from two neighbouring entries. follow_overflow() reads a pointer from a stub's bytes,
// resolves it through pointed_row(), and so through the same slot checks, and repeats while the
// target is itself a stub, for at most eight hops. Failures come back as Damaged errors.
constexpr std::size_t kMaxOverflowHops = 8;

}  // namespace


Error damaged(const PageFile& file, const std::string& what) {
  return Error{ErrorCode::Damaged, file.label + ": damaged: " + what};
}

Error damaged(const PageFile& file, const std::string& what, const Error& read) {
  return damaged(file, what + ": " + read.message);
}

std::string page_kind(std::uint8_t type) {
  switch (type) {
    case kPageTypeData:
      return "data page";
    case kPageTypeTableDefinition:
      return "table-definition page";
    case kPageTypeUsageBitmap:
      return "usage-bitmap page";
    default:
      return "page of type " + std::to_string(type);
  }
}

// ---- data pages -------------------------------------------------------------------------------

Result<DataPage> DataPage::read(const PageFile& file, FixedBytes<kPageSize> page,
                                std::uint32_t number) {
  const std::uint16_t count = page.u16<kDataPageRowCountOffset>();
  if (kDataPageRowOffsetsOffset + 2 * std::size_t{count} > kPageSize) {
    return damaged(file,
                   "page " + std::to_string(number) + " claims " + std::to_string(count) + " rows");
  }
  return DataPage(page, number, count);
}

Result<RowLocation> DataPage::location(const PageFile& file, std::uint16_t slot) const {
  const auto where = [&] {
    return "page " + std::to_string(number_) + ", row " + std::to_string(slot);
  };
  Checked<std::uint16_t> entry = this->entry(slot);
  if (!entry) return damaged(file, where(), entry.error());
  std::size_t end = kPageSize;
  if (slot != 0) {
    Checked<std::uint16_t> before = this->entry(slot - 1);
    if (!before) return damaged(file, where(), before.error());
    end = *before & kRowOffsetMask;
  }
  const std::size_t begin = *entry & kRowOffsetMask;
  const char* fault = begin < kDataPageRowOffsetsOffset + 2 * std::size_t{count_}
                          ? "inside the row-offset table"
                      : end > kPageSize ? "past the page's end"
                      : begin > end     ? "after the start of the row before it (the row-offset "
                                          "table is out of order)"
                                        : nullptr;
  if (fault) {
    return damaged(file, where() + " lies at " + std::to_string(begin) + ".." +
                             std::to_string(end) + ", " + fault);
  }
  return RowLocation{number_, static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(end)};
}

DataPage::Writer::Writer(std::uint32_t number, std::uint32_t owner) : number_(number) {
  page_[0] = kPageTypeData;
  page_[1] = kPageMarker;
  put_u32(page_, kDataPageOwnerOffset, owner);
}

bool DataPage::Writer::fits(std::size_t row_length) const noexcept {
  return rows_ < kMaxRowsPerPage &&
         kDataPageRowOffsetsOffset + 2 * (rows_ + 1) + row_length <= end_;
}

std::uint32_t DataPage::Writer::add(std::span<const std::uint8_t> row) {
  assert(fits(row.size()));
  end_ -= row.size();
  std::memcpy(page_.data() + end_, row.data(), row.size());
  put_u16(page_, kDataPageRowOffsetsOffset + 2 * rows_, static_cast<std::uint16_t>(end_));
  return row_pointer(number_, static_cast<std::uint8_t>(rows_++));
}

std::span<const std::uint8_t> DataPage::Writer::finish() {
  put_u16(page_, kDataPageRowCountOffset, static_cast<std::uint16_t>(rows_));
  put_u16(page_, kPageFreeSpaceOffset,
          static_cast<std::uint16_t>(end_ - kDataPageRowOffsetsOffset - 2 * rows_));
  return page_;
}

// ---- overflow rows ----------------------------------------------------------------------------

Result<RowLocation> follow_overflow(const PageFile& file, RowLocation stub,
                                    std::uint32_t definition_page, const std::string& what,
                                    std::unordered_set<std::uint32_t>& moved_rows) {
  for (std::size_t hop = 0; hop < kMaxOverflowHops; ++hop) {
    const auto row = [&] {
      return what + ": an overflow row on page " + std::to_string(stub.page);
    };
    Checked<ByteView> bytes = row_bytes(file, stub);
    if (!bytes) return damaged(file, row(), bytes.error());
    Checked<FixedBytes<4>> head = bytes->fixed<4>(0);
    if (!head) return damaged(file, row() + " has no pointer");
    const std::uint32_t pointer = head->u32<0>();
    Result<RowLocation> target = pointed_row(file, pointer, row);
    if (!target) return target;
    Checked<FixedBytes<kPageSize>> page = file.page(target->page);
    if (!page) return damaged(file, row(), page.error());
    Result<DataPage> slots = DataPage::read(file, *page, target->page);
    if (!slots) return std::move(slots).error();
    if (slots->owner() != definition_page) {
      return damaged(file, row() + " points to a page of another table");
    }
    Checked<std::uint16_t> entry = slots->entry(static_cast<std::uint16_t>(pointer & 0xFF));
    if (!entry) return damaged(file, row(), entry.error());
    if ((*entry & (kRowFlagOverflow | kRowFlagDeleted)) == kRowFlagOverflow) {
      stub = *target;
      continue;
    }
    const auto body = [&] {
      return row() + " points to row " + std::to_string(pointer & 0xFF) + " of page " +
             std::to_string(target->page) + ", which ";
    };
    if ((*entry & kRowFlagDeleted) == 0) {
      return damaged(file, body() + "is not marked as moved (it would be read twice)");
    }
    if (!moved_rows.insert(pointer).second) {
      return damaged(file, body() + "another overflow row points to as well");
    }
    return target;
  }
  return damaged(file, what + ": overflow rows point on too far");
}

}  // namespace velkaro::jet
