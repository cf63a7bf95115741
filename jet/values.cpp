// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/values.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "base/utf8.h"

namespace velkaro::jet {

std::string describe(const ValuePlace& place) {
  return "table " + to_utf8(place.table) + ", row " + str(place.row + 1) + ", column " +
         to_utf8(place.column);
}

bool append_text_units(ByteView stored, std::u16string& out) {
  if (stored.size() == 0) return true;  // the empty text (its view may have no data at all)
  if (!is_compressed(stored) && stored.size() % 2 == 0) {  // the common case, in one go
    const std::size_t at = out.size();
    out.resize(at + stored.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data() + at, stored.span().data(), stored.size());
    } else {
      for (std::size_t i = at; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(stored.u16(2 * (i - at)));
      }
    }
    return true;
  }
  return walk_text(stored, [&out](char16_t unit) { out.push_back(unit); });
}

// Messages are built only on failure: this runs for every memo value.
Result<ByteView> long_value(const PageFile& file, ByteView slot, std::vector<std::uint8_t>& scratch,
                            const ValuePlace& place) {
  const auto fail = [&](const std::string& what) {
    return damaged(file, describe(place) + ": " + what);
  };
  const auto where = [&] { return describe(place); };
  if (slot.size() == 0) return slot;  // the empty text
  if (slot.size() < kMemoHeaderSize) return fail("memo header too short");
  const std::size_t length = slot.u24(0);
  const std::uint8_t kind = slot.u8(kMemoKindOffset);
  if (length > kMaxSingleLongValueLength * std::size_t{file.page_count}) {
    return fail("memo length " + str(length) + " exceeds the file");
  }
  if (kind == kMemoInline) {
    if (slot.size() != kMemoHeaderSize + length) {
      return fail("inline memo of " + str(length) + " bytes in a slot of " + str(slot.size()));
    }
    return slot.sub(kMemoHeaderSize, length);
  }
  if (kind != kMemoSingleRow && kind != kMemoChained) {
    return fail("unknown memo kind " + str(kind));
  }
  if (slot.size() != kMemoHeaderSize) {
    return fail("memo pointer slot of " + str(slot.size()) + " bytes");
  }
  std::uint32_t pointer = slot.u32(kMemoPointerOffset);
  if (kind == kMemoSingleRow) {
    Result<RowLocation> target = pointed_row(file, pointer, where);
    if (!target) return std::move(target).error();
    const ByteView bytes = row_bytes(file, *target);
    if (bytes.size() < length) {
      return fail("the memo needs " + str(length) + " bytes; its row has " + str(bytes.size()));
    }
    return bytes.sub(0, length);
  }
  scratch.clear();
  scratch.reserve(length);
  std::unordered_set<std::uint32_t> visited;
  while (scratch.size() < length) {
    if (pointer == 0) {
      return fail("the memo's chain ends after " + str(scratch.size()) + " of " + str(length) +
                  " bytes");
    }
    if (!visited.insert(pointer).second) return fail("the memo's chain loops");
    Result<RowLocation> target = pointed_row(file, pointer, where);
    if (!target) return std::move(target).error();
    const ByteView piece = row_bytes(file, *target);
    if (piece.size() < 4) return fail("the memo's chain has a piece without a pointer");
    pointer = piece.u32(0);
    const std::size_t take = std::min(piece.size() - 4, length - scratch.size());
    const auto data = piece.sub(4, take).span();
    scratch.insert(scratch.end(), data.begin(), data.end());
  }
  return ByteView(scratch);
}

Result<std::size_t> long_value_length(const PageFile& file, ByteView slot,
                                      const ValuePlace& place) {
  if (slot.size() == 0) return std::size_t{0};
  if (slot.size() < kMemoHeaderSize) {
    return damaged(file, describe(place) + ": memo header too short");
  }
  return std::size_t{slot.u24(0)};
}

}  // namespace velkaro::jet
