// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value model of a dictionary field: Null or a text of UTF-16 code units ("" is not Null),
// and the operations the lookups use on it.

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaro::dictionary {

// A field value of the current row: Null, or a text of code units held in memory or kept where
// the dictionary file stores it (UTF-16LE at any alignment, so it is read unit by unit, never
// through a char16_t pointer). It views text owned by the store and is only valid while the
// store lives.
class FieldValue {
 public:
  constexpr FieldValue() noexcept = default;  // Null
  explicit FieldValue(std::u16string_view text) noexcept
      : bytes_(reinterpret_cast<const unsigned char*>(text.data())),
        size_(text.size()),
        null_(false),
        native_(true) {}
  // The text of `units` UTF-16LE code units at `bytes`.
  static FieldValue little_endian(const unsigned char* bytes, std::size_t units) noexcept {
    FieldValue value;
    value.bytes_ = bytes;
    value.size_ = units;
    value.null_ = false;
    return value;
  }

  static constexpr FieldValue null() noexcept { return FieldValue(); }

  constexpr bool is_null() const noexcept { return null_; }
  // The number of code units; 0 for Null.
  constexpr std::size_t size() const noexcept { return size_; }
  // Code unit `index` (< size()).
  char16_t unit(std::size_t index) const noexcept {
    const unsigned char* at = bytes_ + 2 * index;
    if (in_machine_order()) {
      char16_t unit = 0;
      std::memcpy(&unit, at, sizeof unit);
      return unit;
    }
    return static_cast<char16_t>(at[0] | at[1] << 8);
  }
  // The 2 * size() bytes of the units, at any alignment, for a scan that reads many at once: the
  // units in the machine's order when units_in_machine_order(), else as UTF-16LE.
  const unsigned char* unit_bytes() const noexcept { return bytes_; }
  bool units_in_machine_order() const noexcept { return in_machine_order(); }
  // The text as a string of its own; "" for Null. Callers that must tell Null apart test
  // is_null() first.
  std::u16string to_u16string() const;
  // True when the code units are those of `text` (Null has none).
  bool has_units_of(std::u16string_view text) const noexcept {
    // Unit by unit: the texts a scan compares are a few units long, too short for a call of
    // memcmp to pay.
    if (size_ != text.size()) return false;
    for (std::size_t i = 0; i < size_; ++i) {
      if (unit(i) != text[i]) return false;
    }
    return true;
  }
  // True when both hold the same code units.
  bool has_units_of(FieldValue other) const noexcept;

 private:
  friend std::size_t hash_value(FieldValue value) noexcept;

  // The units lie in the machine's order (UTF-16LE is that order on a little-endian machine).
  bool in_machine_order() const noexcept {
    return native_ || std::endian::native == std::endian::little;
  }

  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool null_ = true;
  bool native_ = false;  // the units in the machine's order rather than UTF-16LE
};

// True exactly when `value` is a text with the same code units as `text`. Null gives false.
inline bool equals(std::u16string_view text, FieldValue value) noexcept {
  return !value.is_null() && value.has_units_of(text);
}

// True when both are Null or both are texts with the same code units: the values are the same,
// as a comparison of two rows needs (the equality test above is false for Null).
inline bool same_value(FieldValue a, FieldValue b) noexcept {
  return a.is_null() == b.is_null() && a.has_units_of(b);
}

// A hash of `value` that agrees with same_value.
std::size_t hash_value(FieldValue value) noexcept;

// True exactly when `value` is a text of at least one code unit.
constexpr bool is_non_empty(FieldValue value) noexcept {
  return !value.is_null() && value.size() != 0;
}

// The simple one-to-one upper-case mapping of one code unit; characters without a
// single-unit upper-case form map to themselves.
char16_t upper_case(char16_t unit) noexcept;

// Upper-cases every code unit; the length never changes.
std::u16string upper_cased(std::u16string_view text);

// Upper-casing of a field value: Null stays Null.
// (Returns the upper-cased text, or is_null() for Null, through a fresh owned string.)
struct UpperCasedValue {
  bool is_null = true;
  std::u16string text;
};
UpperCasedValue upper_cased(FieldValue value);

// True when upper-casing the text `value` unit by unit gives `upper_key`; both have the same
// length.
bool same_units_upper_cased(std::u16string_view upper_key, FieldValue value) noexcept;

// equals(upper_key, upper-casing of value), without building the upper-cased copy.
// `upper_key` must already be upper-cased.
inline bool equals_upper_cased(std::u16string_view upper_key, FieldValue value) noexcept {
  return !value.is_null() && value.size() == upper_key.size() &&
         same_units_upper_cased(upper_key, value);
}

// The text of a value; fails with ErrorCode::NullValue for Null.
Result<std::u16string> to_text(FieldValue value);

// Every "#" (U+0023) replaced by CR LF; nothing else changes.
std::u16string display_form(std::u16string_view text);

}  // namespace velkaro::dictionary
