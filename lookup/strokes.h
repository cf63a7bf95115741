// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The radicals and stroke counts of the Unihan database (kRSUnicode, kTotalStrokes), built into
// the program from Debian's unicode-data by data/unihan_strokes.py.

#include <cstdint>
#include <span>

namespace velkaro::lookup {

// One value of kRSUnicode: the radical (1–214) and the strokes beyond it.
struct RadicalStrokes {
  char32_t character;
  std::uint8_t radical;
  std::int8_t remaining_strokes;
};

// One value of kTotalStrokes.
struct TotalStrokeCount {
  char32_t character;
  std::uint8_t strokes;
};

// A radical's characters in CJKRadicals.txt: its Kangxi radical (0 for a simplified form that
// has none) and the unified ideograph for it.
struct RadicalForm {
  std::uint8_t radical;
  char32_t kangxi;
  char32_t unified;
};

// Every value, sorted by character (a character with several values comes as often); decoded
// from the built-in table at the first call, which may throw std::bad_alloc.
std::span<const RadicalStrokes> radical_strokes();
std::span<const TotalStrokeCount> total_strokes();
// Sorted by radical.
std::span<const RadicalForm> radical_forms() noexcept;

}  // namespace velkaro::lookup
