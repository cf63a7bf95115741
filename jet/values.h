// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values a row stores, decoded and encoded. Text is UTF-16LE or the compressed form; a long
// value (MEMO, OLE) is a 12-byte header in the row followed by its bytes in the row itself, in
// one row elsewhere, or in a chain of rows.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/pages.h"

namespace velkaro::jet {

// Where a value lies, for messages: "table 表1, row 3, column 例" (rows counted from 1).
struct ValuePlace {
  std::u16string_view table;
  std::size_t row;  // from 0
  std::u16string_view column;
};
std::string describe(const ValuePlace& place);

// ---- text -------------------------------------------------------------------------------------

// Compressed text begins with FF FE; after it one byte is one character of Latin-1, and a
// zero byte switches between that and two-byte units.
inline bool is_compressed(ByteView bytes) {
  const std::span<const std::uint8_t> data = bytes.span();
  return data.size() >= 2 && data[0] == kCompressedTextMarker[0] &&
         data[1] == kCompressedTextMarker[1];
}

// Walks the code units of a stored text (plain UTF-16LE, or the compressed form), handing each
// to `emit`. False when the bytes cannot be a text.
template <class Emit>
bool walk_text(ByteView bytes, Emit&& emit) {
  const std::size_t size = bytes.size();
  if (is_compressed(bytes)) {
    bool compressed = true;
    for (std::size_t at = 2; at < size;) {
      const Checked<std::uint8_t> byte = bytes.u8(at);
      if (!byte) return false;
      if (*byte == 0) {
        compressed = !compressed;
        ++at;
      } else if (compressed) {
        emit(static_cast<char16_t>(*byte));  // one byte: U+0001..U+00FF
        ++at;
      } else {
        const Checked<std::uint16_t> unit = bytes.u16(at);
        if (!unit) return false;
        emit(static_cast<char16_t>(*unit));
        at += 2;
      }
    }
    return true;
  }
  if (size % 2 != 0) return false;
  for (std::size_t at = 0; at < size; at += 2) {
    const Checked<std::uint16_t> unit = bytes.u16(at);
    if (!unit) return false;
    emit(static_cast<char16_t>(*unit));
  }
  return true;
}

// Appends the code units of the stored text `stored` to `out`. False when the bytes cannot be a
// text (`out` may then hold part of it).
bool append_text_units(ByteView stored, std::u16string& out);

// Appends the stored form of `text`, for a column that allows compressed text: compressed when
// it qualifies (3 to 1024 characters, all in U+0001...U+00FF), plain UTF-16LE otherwise.
void append_stored_text(Bytes& out, std::u16string_view text);

// ---- long values ------------------------------------------------------------------------------

// The 12-byte header a MEMO or OLE value has in its row: the value's length, where it lies (in
// the row after the header, in one long-value row, or in a chain of them) and the row pointer
// of that (first) row.
struct LongValueHeader {
  std::uint32_t length = 0;  // 3 bytes
  std::uint8_t kind = kMemoInline;
  std::uint32_t pointer = 0;  // 0 for an inline value

  static LongValueHeader read(FixedBytes<kMemoHeaderSize> header) noexcept {
    return {header.u32<0>() & 0xFF'FFFF, header.u8<kMemoKindOffset>(),
            header.u32<kMemoPointerOffset>()};
  }
  void write(Bytes& out) const {
    append_u32(out, length | std::uint32_t{kind} << 24);
    append_u32(out, pointer);
    append_u32(out, 0);
  }
};

// Appends the slot of the long value `value` to `slot`: its header, followed by the value itself
// when it is empty, or short and `allow_inline`; a longer value goes to a long-value row, or to a
// chain of them, that `add_row(row bytes)` places and gives the row pointer of (a Result).
template <class AddRow>
Status append_long_value(Bytes& slot, std::span<const std::uint8_t> value, bool allow_inline,
                         const AddRow& add_row) {
  LongValueHeader header{static_cast<std::uint32_t>(value.size()), kMemoInline, 0};
  if (value.empty() || (allow_inline && value.size() <= kMaxInlineMemoLength)) {
    header.write(slot);
    slot.insert(slot.end(), value.begin(), value.end());
    return Done{};
  }
  if (value.size() <= kMaxSingleLongValueLength) {
    header.kind = kMemoSingleRow;
    Result<std::uint32_t> row = add_row(value);
    if (!row) return std::move(row).error();
    header.pointer = *row;
  } else {
    header.kind = kMemoChained;
    // Each row of a chain: the pointer to the next (0 in the last), then a piece of the value.
    // Pieces are placed last first, so that each one can point to the one after it.
    const std::size_t pieces = (value.size() + kChainedPieceLength - 1) / kChainedPieceLength;
    Bytes row;
    for (std::size_t piece = pieces; piece-- > 0;) {
      const std::span<const std::uint8_t> part = value.subspan(
          piece * kChainedPieceLength,
          std::min(kChainedPieceLength, value.size() - piece * kChainedPieceLength));
      row.clear();
      append_u32(row, header.pointer);
      row.insert(row.end(), part.begin(), part.end());
      Result<std::uint32_t> placed = add_row(std::span<const std::uint8_t>(row));
      if (!placed) return std::move(placed).error();
      header.pointer = *placed;
    }
  }
  header.write(slot);
  return Done{};
}

// Where a table's long values may lie: rows of long-value (LVAL) pages, and where the table's
// definition lists a long-value usage map for a column, only on the pages of that map.
class LongValuePages {
 public:
  // The pages of `column`'s map (the column's number), in increasing order.
  void add_column_map(std::uint16_t column, std::vector<std::uint32_t> pages);
  // Whether `column`'s values may lie on page `number`, an LVAL page.
  bool allows(std::uint16_t column, std::uint32_t number) const noexcept;

 private:
  std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>> maps_;
};

// A long value's header and the pages it may lie on, with its place for messages.
struct LongValueSlot {
  ByteView slot;  // the 12-byte header (and an inline value's bytes), or empty
  const LongValuePages& pages;
  std::uint16_t column;  // its number
  ValuePlace place;
};

// The bytes of the long value in `value` (the empty text for an empty slot); the pieces of a
// chained value are joined into `scratch`. Each row it lies in must be on a page that
// `value.pages` allows, the rows hold exactly the header's length, and a chain ends in a null
// pointer; Damaged otherwise, naming the place, the page and the row.
Result<ByteView> long_value(const PageFile& file, const LongValueSlot& value,
                            std::vector<std::uint8_t>& scratch);

// The length that the long value's header in `slot` gives, without following the value: 0 for
// an empty slot.
Result<std::size_t> long_value_length(const PageFile& file, ByteView slot, const ValuePlace& place);

// The long-value rows of one table that its values have claimed, each by one value only. Values
// may be claimed from several threads at once.
class LongValueClaims {
 public:
  explicit LongValueClaims(const PageFile& file);
  // Checks the value in `value` as long_value() does and claims each row it lies in; Damaged
  // when one was claimed before (two values would show one text).
  Status claim(const PageFile& file, const LongValueSlot& value);
  // long_value() and claim() in one walk of the value.
  Result<ByteView> read(const PageFile& file, const LongValueSlot& value,
                        std::vector<std::uint8_t>& scratch);

 private:
  // Claims row `pointer` (0: none, an inline value); remembers in `twice` the first that was
  // claimed before.
  void claim_row(std::uint32_t pointer, std::uint32_t& twice) noexcept;

  std::vector<std::atomic<std::uint64_t>> claimed_;  // a bit for each pg_row (page << 8 | row)
};

}  // namespace velkaro::jet
