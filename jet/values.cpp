// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/values.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "base/utf8.h"

namespace velkaro::jet {

std::string describe(const ValuePlace& place) {
  return "table " + to_utf8(place.table) + ", row " + std::to_string(place.row + 1) + ", column " +
         to_utf8(place.column);
}

bool append_text_units(ByteView stored, std::u16string& out) {
  if (stored.size() == 0) return true;  // the empty text (its view may have no data at all)
  if (!is_compressed(stored) && stored.size() % 2 == 0) {  // the common case, in one go
    const std::size_t at = out.size();
    out.resize(at + stored.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data() + at, stored.span().data(), stored.size());
      return true;
    }
    out.resize(at);
  }
  return walk_text(stored, [&out](char16_t unit) { out.push_back(unit); });
}

namespace {

bool is_compressible(std::u16string_view text) {
  if (text.size() < kMinCompressedLength || text.size() > kMaxCompressedLength) return false;
  for (const char16_t unit : text) {
    if (unit == 0 || unit > 0xFF) return false;
  }
  return true;
}

}  // namespace

void append_stored_text(Bytes& out, std::u16string_view text) {
  if (!is_compressible(text)) {
    append_utf16le(out, text);
    return;
  }
  out.insert(out.end(), kCompressedTextMarker.begin(), kCompressedTextMarker.end());
  const std::size_t at = out.size();
  out.resize(at + text.size());
  std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                 [](char16_t unit) { return static_cast<std::uint8_t>(unit); });
}

void LongValuePages::add_column_map(std::uint16_t column, std::vector<std::uint32_t> pages) {
  maps_.emplace_back(column, std::move(pages));
}

bool LongValuePages::allows(std::uint16_t column, std::uint32_t number) const noexcept {
  for (const auto& [owner, pages] : maps_) {
    // The search relies on the map's increasing order. A map that is present but empty allows no
    // page, unlike an absent one.
    if (owner == column) return std::binary_search(pages.begin(), pages.end(), number);
  }
  return true;  // no map of its own: any LVAL page
}

namespace {

// Hands `visit(pointer, data)` each row of the long value in `value`, in order, with the row's
// pg_row (0 for an inline value) and the value's bytes in it; `data` covers exactly the value,
// and every check of long_value() is made. Messages are built only on failure: this runs for
// every memo value.
template <class Visit>
Status walk_long_value(const PageFile& file, const LongValueSlot& value, Visit&& visit) {
  const ByteView slot = value.slot;
  const auto fail = [&](const std::string& what) {
    return damaged(file, describe(value.place) + ": " + what);
  };
  if (slot.size() == 0) return Done{};  // the empty text
  const Checked<FixedBytes<kMemoHeaderSize>> stored_header = slot.fixed<kMemoHeaderSize>(0);
  if (!stored_header) return fail("memo header too short");
  const LongValueHeader header = LongValueHeader::read(*stored_header);
  const std::size_t length = header.length;
  if (length > kMaxSingleLongValueLength * std::size_t{file.page_count}) {
    return fail("memo length " + std::to_string(length) + " exceeds the file");
  }
  if (header.kind == kMemoInline) {
    const Checked<ByteView> data = slot.sub(kMemoHeaderSize, length);
    if (!data || slot.size() != kMemoHeaderSize + length) {
      return fail("inline memo of " + std::to_string(length) + " bytes in a slot of " +
                  std::to_string(slot.size()));
    }
    visit(std::uint32_t{0}, *data);
    return Done{};
  }
  if (header.kind != kMemoSingleRow && header.kind != kMemoChained) {
    return fail("unknown memo kind " + std::to_string(header.kind));
  }
  if (slot.size() != kMemoHeaderSize) {
    return fail("memo pointer slot of " + std::to_string(slot.size()) + " bytes");
  }
  const auto row_name = [](std::uint32_t pointer) {
    return "row " + std::to_string(pointer & 0xFF) + " of page " + std::to_string(pointer >> 8);
  };
  // The row `pointer` names, on an LVAL page that the column's values may use.
  const auto long_value_row = [&](std::uint32_t pointer) -> Result<ByteView> {
    const auto its_memo = [&] { return describe(value.place) + ": its memo"; };
    Result<RowLocation> target = pointed_row(file, pointer, its_memo);
    if (!target) return std::move(target).error();
    Checked<FixedBytes<kPageSize>> page = file.page(target->page);
    if (!page) return damaged(file, its_memo(), page.error());
    if (page->u32<kDataPageOwnerOffset>() != kLongValuePageOwner) {
      return fail("its memo points to " + row_name(pointer) + ", which is not a long-value page");
    }
    if (!value.pages.allows(value.column, target->page)) {
      return fail("its memo points to " + row_name(pointer) +
                  ", a long-value page that the column's long-value usage map does not list");
    }
    Checked<ByteView> bytes = row_bytes(file, *target);
    if (!bytes) return damaged(file, its_memo(), bytes.error());
    return *bytes;
  };
  std::uint32_t pointer = header.pointer;
  if (header.kind == kMemoSingleRow) {
    Result<ByteView> bytes = long_value_row(pointer);
    if (!bytes) return std::move(bytes).error();
    if (bytes->size() != length) {
      return fail("the memo's length is " + std::to_string(length) + " bytes, but its " +
                  row_name(pointer) + " holds " + std::to_string(bytes->size()));
    }
    visit(pointer, *bytes);
    return Done{};
  }
  std::size_t collected = 0;
  std::unordered_set<std::uint32_t> visited;
  while (collected < length) {
    if (pointer == 0) {
      return fail("the memo's chain ends after " + std::to_string(collected) + " of " +
                  std::to_string(length) + " bytes");
    }
    if (!visited.insert(pointer).second) return fail("the memo's chain loops");
    Result<ByteView> piece = long_value_row(pointer);
    if (!piece) return std::move(piece).error();
    const Checked<std::uint32_t> next = piece->u32(0);
    if (!next) return fail("the memo's chain has a piece without a pointer");
    const std::size_t size = piece->size() - 4;
    if (size > length - collected) {
      return fail("the memo's chain holds more than its length of " + std::to_string(length) +
                  " bytes (at " + row_name(pointer) + ")");
    }
    const Checked<ByteView> data = piece->sub(4, size);
    if (!data) return fail("the memo's chain has a piece without a pointer");
    visit(pointer, *data);
    collected += size;
    if (collected == length && *next != 0) {
      return fail("the memo's chain goes on past its length of " + std::to_string(length) +
                  " bytes (after " + row_name(pointer) + ")");
    }
    pointer = *next;
  }
  return Done{};
}

// long_value(), handing `on_row(pointer)` the pg_row of each row the value lies in (0 for an
// inline value).
template <class OnRow>
Result<ByteView> read_long_value(const PageFile& file, const LongValueSlot& value,
                                 std::vector<std::uint8_t>& scratch, OnRow&& on_row) {
  const Checked<FixedBytes<kMemoHeaderSize>> header = value.slot.fixed<kMemoHeaderSize>(0);
  if (header && LongValueHeader::read(*header).kind == kMemoChained) {
    scratch.clear();
    scratch.reserve(LongValueHeader::read(*header).length);
    Status walked = walk_long_value(file, value, [&](std::uint32_t pointer, ByteView data) {
      on_row(pointer);
      const auto bytes = data.span();
      scratch.insert(scratch.end(), bytes.begin(), bytes.end());
    });
    if (!walked) return std::move(walked).error();
    return ByteView(scratch);
  }
  ByteView bytes = value.slot;  // the empty text
  Status walked = walk_long_value(file, value, [&](std::uint32_t pointer, ByteView data) {
    on_row(pointer);
    bytes = data;
  });
  if (!walked) return std::move(walked).error();
  return bytes;
}

Error claimed_twice(const PageFile& file, const LongValueSlot& value, std::uint32_t pointer) {
  return damaged(file, describe(value.place) + ": its memo's row " +
                           std::to_string(pointer & 0xFF) + " of page " +
                           std::to_string(pointer >> 8) +
                           " is claimed by another memo of the table as well");
}

}  // namespace

Result<ByteView> long_value(const PageFile& file, const LongValueSlot& value,
                            std::vector<std::uint8_t>& scratch) {
  return read_long_value(file, value, scratch, [](std::uint32_t) {});
}

LongValueClaims::LongValueClaims(const PageFile& file)
    : claimed_((std::size_t{file.page_count} * 256 + 63) / 64) {}

void LongValueClaims::claim_row(std::uint32_t pointer, std::uint32_t& twice) noexcept {
  if (pointer == 0) return;  // inline
  const std::uint64_t bit = std::uint64_t{1} << (pointer % 64);
  const std::uint64_t before = claimed_[pointer / 64].fetch_or(bit, std::memory_order_relaxed);
  if ((before & bit) != 0 && twice == 0) twice = pointer;
}

Status LongValueClaims::claim(const PageFile& file, const LongValueSlot& value) {
  std::uint32_t twice = 0;
  Status walked = walk_long_value(
      file, value, [&](std::uint32_t pointer, ByteView) { claim_row(pointer, twice); });
  if (!walked) return walked;
  if (twice != 0) return claimed_twice(file, value, twice);
  return Done{};
}

Result<ByteView> LongValueClaims::read(const PageFile& file, const LongValueSlot& value,
                                       std::vector<std::uint8_t>& scratch) {
  std::uint32_t twice = 0;
  Result<ByteView> bytes = read_long_value(
      file, value, scratch, [&](std::uint32_t pointer) { claim_row(pointer, twice); });
  if (!bytes) return bytes;
  if (twice != 0) return claimed_twice(file, value, twice);
  return bytes;
}

Result<std::size_t> long_value_length(const PageFile& file, ByteView slot,
                                      const ValuePlace& place) {
  if (slot.size() == 0) return std::size_t{0};
  const Checked<FixedBytes<kMemoHeaderSize>> header = slot.fixed<kMemoHeaderSize>(0);
  if (!header) return damaged(file, describe(place) + ": memo header too short");
  return std::size_t{LongValueHeader::read(*header).length};
}

}  // namespace velkaro::jet
