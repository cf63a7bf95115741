// SPDX-License-Identifier: GPL-3.0-or-later
#include "dictionary/field_value.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

namespace velkaro::dictionary {
namespace {

#include "upper_case_table.inc"

// Maps one unit to one unit, so upper-casing never changes a text's length. ASCII skips the
// tables; otherwise the high byte picks a block and the low byte an entry in it: 0x0451 reads
// entry 0x51 of the block for 0x04.
inline char16_t upper_case_unit(char16_t unit) noexcept {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
  }
  const std::uint16_t delta = kUpperCaseDelta[kUpperCaseBlock[unit >> 8]][unit & 0xFF];
  return static_cast<char16_t>(unit + delta);  // wraps modulo 0x10000 by design
}

}  // namespace

std::u16string FieldValue::to_u16string() const {
  std::u16string text(size_, u'\0');
  if (size_ == 0) return text;
  if (in_machine_order()) {
    std::memcpy(text.data(), bytes_, 2 * size_);
  } else {
    for (std::size_t i = 0; i < size_; ++i) text[i] = unit(i);
  }
  return text;
}

bool FieldValue::has_units_of(FieldValue other) const noexcept {
  if (size_ != other.size_) return false;
  if (size_ == 0) return true;
  // Raw bytes can be compared only when both values share a byte order; otherwise units are
  // decoded one by one.
  if (native_ == other.native_ || std::endian::native == std::endian::little) {
    return std::memcmp(bytes_, other.bytes_, 2 * size_) == 0;
  }
  for (std::size_t i = 0; i < size_; ++i) {
    if (unit(i) != other.unit(i)) return false;
  }
  return true;
}

std::size_t hash_value(FieldValue value) noexcept {
  constexpr auto kNullHash = static_cast<std::size_t>(0x9E3779B97F4A7C15u);
  if (value.is_null()) return kNullHash;
  if constexpr (std::endian::native == std::endian::little) {
    // Every text is UTF-16LE in memory here, wherever it lies.
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(value.bytes_), 2 * value.size_));
  } else {
    return std::hash<std::u16string>{}(value.to_u16string());
  }
}

char16_t upper_case(char16_t unit) noexcept { return upper_case_unit(unit); }

namespace {

std::u16string upper_cased_in_place(std::u16string text) {
  for (char16_t& unit : text) unit = upper_case_unit(unit);
  return text;
}

}  // namespace

std::u16string upper_cased(std::u16string_view text) {
  return upper_cased_in_place(std::u16string(text));
}

UpperCasedValue upper_cased(FieldValue value) {
  if (value.is_null()) return {};
  return {false, upper_cased_in_place(value.to_u16string())};
}

// The key must already be upper-cased and have at least value.size() units: lengths are not
// compared, so key "AB" also accepts the value "a". No string is allocated.
bool same_units_upper_cased(std::u16string_view upper_key, FieldValue value) noexcept {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (upper_case_unit(value.unit(i)) != upper_key[i]) return false;
  }
  return true;
}

// An empty text succeeds; only Null is an error.
Result<std::u16string> to_text(FieldValue value) {
  if (value.is_null()) {
    return Error{ErrorCode::NullValue, "the field is Null where a text is needed"};
  }
  return value.to_u16string();
}

// Each # grows by one unit, so "a#b" becomes four units and the reserved size is only a minimum.
std::u16string display_form(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t unit : text) {
    if (unit == u'#') {
      result += u"\r\n";
    } else {
      result += unit;
    }
  }
  return result;
}

}  // namespace velkaro::dictionary
