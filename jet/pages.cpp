// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/pages.h"

#include <utility>

namespace velkaro::jet {

namespace {

constexpr std::size_t kMaxOverflowHops = 8;

}  // namespace

Error damaged(const PageFile& file, const std::string& what) {
  return Error{ErrorCode::Damaged, file.label + ": damaged: " + what};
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

// ---- the slot table ---------------------------------------------------------------------------

Result<SlotTable> SlotTable::of(const PageFile& file, ByteView page, std::uint32_t number) {
  const std::uint16_t count = page.u16(kDataPageRowCountOffset);
  if (kDataPageRowOffsetsOffset + 2 * std::size_t{count} > kPageSize) {
    return damaged(file,
                   "page " + std::to_string(number) + " claims " + std::to_string(count) + " rows");
  }
  return SlotTable(page, number, count);
}

Result<RowLocation> SlotTable::location(const PageFile& file, std::uint16_t slot) const {
  const std::size_t begin = entry(slot) & kRowOffsetMask;
  const std::size_t end = slot == 0 ? kPageSize : entry(slot - 1) & kRowOffsetMask;
  const char* fault = begin < kDataPageRowOffsetsOffset + 2 * std::size_t{count_}
                          ? "inside the row-offset table"
                      : end > kPageSize ? "past the page's end"
                      : begin > end     ? "after the start of the row before it (the row-offset "
                                          "table is out of order)"
                                        : nullptr;
  if (fault) {
    return damaged(file, "page " + std::to_string(number_) + ", row " + std::to_string(slot) +
                             " lies at " + std::to_string(begin) + ".." + std::to_string(end) +
                             ", " + fault);
  }
  return RowLocation{number_, static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(end)};
}

// ---- overflow rows ----------------------------------------------------------------------------

Result<RowLocation> follow_overflow(const PageFile& file, RowLocation stub,
                                    std::uint32_t definition_page, const std::string& what,
                                    std::unordered_set<std::uint32_t>& moved_rows) {
  for (std::size_t hop = 0; hop < kMaxOverflowHops; ++hop) {
    const auto row = [&] {
      return what + ": an overflow row on page " + std::to_string(stub.page);
    };
    const ByteView bytes = row_bytes(file, stub);
    if (bytes.size() < 4) return damaged(file, row() + " has no pointer");
    const std::uint32_t pointer = bytes.u32(0);
    Result<RowLocation> target = pointed_row(file, pointer, row);
    if (!target) return target;
    const ByteView page = file.page(target->page);
    if (page.u32(kDataPageOwnerOffset) != definition_page) {
      return damaged(file, row() + " points to a page of another table");
    }
    const std::uint16_t entry =
        page.u16(kDataPageRowOffsetsOffset + 2 * std::size_t{pointer & 0xFF});
    if ((entry & (kRowFlagOverflow | kRowFlagDeleted)) == kRowFlagOverflow) {
      stub = *target;
      continue;
    }
    const auto body = [&] {
      return row() + " points to row " + std::to_string(pointer & 0xFF) + " of page " +
             std::to_string(target->page) + ", which ";
    };
    if ((entry & kRowFlagDeleted) == 0) {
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
