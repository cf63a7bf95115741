// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A usage map: the row that lists a set of pages, either as an inline bitmap from a first page
// on, or as references to usage-bitmap pages (type 0x05) that each cover a stretch of pages.
// Read and written here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/pages.h"

namespace velkaro::jet {

// The pages an inline map from page 0 reaches.
inline constexpr std::size_t kInlineMapPages = kUsageMapBitmapSize * 8;

class UsageMap {
 public:
  // The map in `row`. Damaged errors whose message follows the map's name: "is empty", ...
  static Result<UsageMap> read(ByteView row);

  // An inline map from page 0 listing `pages` (each below kInlineMapPages).
  static UsageMap listing(std::span<const std::uint32_t> pages);
  // A reference map whose slot k names bitmap_pages[k] (0 = none).
  static UsageMap referring_to(std::vector<std::uint32_t> bitmap_pages);

  // The pages listed in `file`, in increasing order, each once; `what` names the map. Damaged
  // when a bitmap page is missing or a page past the file's end is listed.
  Result<std::vector<std::uint32_t>> pages(const PageFile& file, const std::string& what) const;

  // The map's row (kUsageMapRowSize bytes).
  Bytes write() const;

  // A usage-bitmap page listing those of `pages` (ascending) in the stretch of kBitmapPagePages
  // pages of reference slot `slot`.
  static std::array<std::uint8_t, kPageSize> bitmap_page(std::size_t slot,
                                                         std::span<const std::uint32_t> pages);

 private:
  std::uint8_t kind_ = kUsageMapInline;
  std::uint32_t start_ = 0;               // inline: the first page covered
  Bytes bitmap_;                          // inline: a bit for each page from start_ on
  std::vector<std::uint32_t> bitmap_pages_;  // reference: the bitmap page of each slot, or 0
};

}  // namespace velkaro::jet
