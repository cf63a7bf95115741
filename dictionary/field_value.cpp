#include "dictionary/field_value.h"

#include <array>
#include <cstdint>

namespace velkaro::dictionary {
namespace {

#include "upper_case_table.inc"

inline char16_t upper_case_unit(char16_t unit) noexcept {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
  }
  const std::uint16_t delta = kUpperCaseDelta[kUpperCaseBlock[unit >> 8]][unit & 0xFF];
  return static_cast<char16_t>(unit + delta);  // wraps modulo 0x10000 by design
}

}  // namespace

char16_t upper_case(char16_t unit) noexcept { return upper_case_unit(unit); }

std::u16string upper_cased(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& unit : result) unit = upper_case_unit(unit);
  return result;
}

UpperCasedValue upper_cased(FieldValue value) {
  if (value.is_null()) return {};
  return {false, upper_cased(value.text())};
}

bool same_units_upper_cased(std::u16string_view upper_key, std::u16string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper_case_unit(text[i]) != upper_key[i]) return false;
  }
  return true;
}

Result<std::u16string> to_text(FieldValue value) {
  if (value.is_null()) {
    return Error{ErrorCode::NullValue, "the field is Null where a text is needed"};
  }
  return std::u16string(value.text());
}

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
