#pragma once
// The value model of a dictionary field: Null or a text of UTF-16 code units ("" is not Null),
// and the operations the lookups use on it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaro::dictionary {

// A field value of the current row. It views text owned by the store and is only valid while
// the store lives.
class FieldValue {
 public:
  constexpr FieldValue() noexcept = default;  // Null
  constexpr explicit FieldValue(std::u16string_view text) noexcept : text_(text), null_(false) {}

  static constexpr FieldValue null() noexcept { return FieldValue(); }

  constexpr bool is_null() const noexcept { return null_; }
  // The text; empty for Null. Callers that must tell Null apart test is_null() first.
  constexpr std::u16string_view text() const noexcept { return text_; }

 private:
  std::u16string_view text_;
  bool null_ = true;
};

// True exactly when `value` is a text with the same code units as `text`. Null gives false.
constexpr bool equals(std::u16string_view text, FieldValue value) noexcept {
  return !value.is_null() && value.text() == text;
}

// True when both are Null or both are texts with the same code units: the values are the same,
// as a comparison of two rows needs (the equality test above is false for Null).
constexpr bool same_value(FieldValue a, FieldValue b) noexcept {
  return a.is_null() == b.is_null() && a.text() == b.text();
}

// A hash of `value` that agrees with same_value.
inline std::size_t hash_value(FieldValue value) noexcept {
  constexpr std::size_t kNullHash = 0x9E3779B97F4A7C15u;
  return value.is_null() ? kNullHash : std::hash<std::u16string_view>{}(value.text());
}

// True exactly when `value` is a text of at least one code unit.
constexpr bool is_non_empty(FieldValue value) noexcept {
  return !value.is_null() && !value.text().empty();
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

// True when upper-casing `text` unit by unit gives `upper_key`; both have the same length.
bool same_units_upper_cased(std::u16string_view upper_key, std::u16string_view text) noexcept;

// equals(upper_key, upper-casing of value), without building the upper-cased copy.
// `upper_key` must already be upper-cased.
inline bool equals_upper_cased(std::u16string_view upper_key, FieldValue value) noexcept {
  return !value.is_null() && value.text().size() == upper_key.size() &&
         same_units_upper_cased(upper_key, value.text());
}

// The text of a value; fails with ErrorCode::NullValue for Null.
Result<std::u16string> to_text(FieldValue value);

// Every "#" (U+0023) replaced by CR LF; nothing else changes.
std::u16string display_form(std::u16string_view text);

}  // namespace velkaro::dictionary
