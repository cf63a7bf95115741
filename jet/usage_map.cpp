// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/usage_map.h"

#include <algorithm>

namespace velkaro::jet {

namespace {

Error damage(std::string what) { return Error{ErrorCode::Damaged, std::move(what)}; }

void set_bit(std::span<std::uint8_t> bitmap, std::size_t bit) {
  bitmap[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

}  // namespace

Result<UsageMap> UsageMap::read(ByteView row) {
  const Checked<std::uint8_t> kind = row.u8(0);
  if (!kind) return damage("is empty");
  UsageMap map;
  map.kind_ = *kind;
  if (*kind == kUsageMapInline) {
    const Checked<FixedBytes<kUsageMapBitmapOffset>> head = row.fixed<kUsageMapBitmapOffset>(0);
    if (!head) return damage("is too short");
    map.start_ = head->u32<kUsageMapStartOffset>();
    const Checked<ByteView> bitmap =
        row.sub(kUsageMapBitmapOffset, row.size() - kUsageMapBitmapOffset);
    if (!bitmap) return damage("is too short");
    map.bitmap_.assign(bitmap->span().begin(), bitmap->span().end());
    return map;
  }
  if (*kind == kUsageMapReference) {
    for (std::size_t slot = 0; slot < (row.size() - 1) / 4; ++slot) {
      const Checked<std::uint32_t> page = row.u32(1 + 4 * slot);
      if (!page) return damage("is too short");
      map.bitmap_pages_.push_back(*page);
    }
    return map;
  }
  return damage("has unknown type " + std::to_string(*kind));
}

UsageMap UsageMap::listing(std::span<const std::uint32_t> pages) {
  UsageMap map;
  map.bitmap_.assign(kUsageMapBitmapSize, 0);
  for (const std::uint32_t page : pages) set_bit(map.bitmap_, page);
  return map;
}

UsageMap UsageMap::referring_to(std::vector<std::uint32_t> bitmap_pages) {
  UsageMap map;
  map.kind_ = kUsageMapReference;
  map.bitmap_pages_ = std::move(bitmap_pages);
  return map;
}

Result<std::vector<std::uint32_t>> UsageMap::pages(const PageFile& file,
                                                   const std::string& what) const {
  std::vector<std::uint32_t> pages;
  std::uint64_t past_end = UINT64_MAX;
  const auto add_bits = [&](std::span<const std::uint8_t> bitmap, std::uint64_t start) {
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
      const std::uint8_t bits = bitmap[byte];
      if (bits == 0) continue;
      for (std::size_t bit = 0; bit < 8; ++bit) {
        const std::uint64_t number = start + byte * 8 + bit;
        if ((bits >> bit & 1) == 0) continue;
        if (number >= file.page_count) {
          past_end = std::min(past_end, number);
          continue;
        }
        pages.push_back(static_cast<std::uint32_t>(number));
      }
    }
  };
  if (kind_ == kUsageMapInline) {
    add_bits(bitmap_, start_);
  } else {
    for (std::size_t slot = 0; slot < bitmap_pages_.size(); ++slot) {
      if (bitmap_pages_[slot] == 0) continue;
      Result<FixedBytes<kPageSize>> bitmap =
          page_of_type(file, bitmap_pages_[slot], kPageTypeUsageBitmap, [&] { return what; });
      if (!bitmap) return std::move(bitmap).error();
      add_bits(bitmap->bytes<kBitmapPageDataOffset, kPageSize - kBitmapPageDataOffset>(),
               std::uint64_t{slot} * kBitmapPagePages);
    }
  }
  if (past_end != UINT64_MAX) {
    return damaged(file, what + " lists page " + std::to_string(past_end) + ", past the file's " +
                             std::to_string(file.page_count) + " pages (truncated?)");
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

Bytes UsageMap::write() const {
  Bytes row(kUsageMapRowSize, 0);
  row[0] = kind_;
  if (kind_ == kUsageMapInline) {
    put_u32(row, kUsageMapStartOffset, start_);
    std::copy_n(bitmap_.begin(), std::min(bitmap_.size(), kUsageMapBitmapSize),
                row.begin() + kUsageMapBitmapOffset);
  } else {
    for (std::size_t slot = 0; slot < bitmap_pages_.size() && slot < kReferenceMapSlots; ++slot) {
      put_u32(row, 1 + 4 * slot, bitmap_pages_[slot]);
    }
  }
  return row;
}

std::array<std::uint8_t, kPageSize> UsageMap::bitmap_page(std::size_t slot,
                                                          std::span<const std::uint32_t> pages) {
  std::array<std::uint8_t, kPageSize> page{};
  page[0] = kPageTypeUsageBitmap;
  page[1] = kPageMarker;
  const std::span<std::uint8_t> bitmap = std::span(page).subspan(kBitmapPageDataOffset);
  for (const std::uint32_t number : pages) {
    if (number / kBitmapPagePages == slot) set_bit(bitmap, number % kBitmapPagePages);
  }
  return page;
}

}  // namespace velkaro::jet
