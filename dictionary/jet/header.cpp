/*
 * Converts between HeaderFields and page 0 of a Jet 4 database. Two layers cover the fields: the
 * password is XORed with a mask taken from the creation date, and a region of the page is then
 * XORed with an RC4 stream. Encoding applies the region mask last; decoding removes it first,
 * since the date that yields the password mask is read from the unmasked page. Page type, engine
 * name and version are tested before any unmasking, so that other formats get a message of their
 * own.
 */
#include "dictionary/jet/header.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "dictionary/jet/format.h"
#include "dictionary/jet/rc4.h"

namespace velkaro::jet {
namespace {

constexpr std::string_view kJetEngineName = "Standard Jet DB";
constexpr std::string_view kAceEngineName = "Standard ACE DB";
constexpr std::string_view kMsisamEngineName = "MSISAM Database";

// XOR with the same key stream is its own inverse, so this both masks and unmasks a page.
void mask_region(std::span<std::uint8_t> page) {
  rc4_xor(kHeaderMaskKey, page.subspan(kHeaderMaskedOffset, kHeaderMaskedSize));
}

// The password is XORed with the integer part of the creation date, as 4 little-endian bytes.
std::optional<std::array<std::uint8_t, 4>> password_mask(double creation_date) {
  // The truncated date must fit an int32_t, as converting a double beyond that range is undefined:
  // -2147483648.5 still passes, 2147483648.0 does not.
  if (!std::isfinite(creation_date) || creation_date <= -2147483649.0 ||
      creation_date >= 2147483648.0) {
    return std::nullopt;
  }
  // A date of 36526.75 becomes 36526, or 0x8EAE, and gives the mask bytes AE 8E 00 00.
  const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(creation_date));
  return std::array<std::uint8_t, 4>{
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

void apply_password_mask(std::span<std::uint8_t> field, const std::array<std::uint8_t, 4>& mask) {
  // The mask repeats every four bytes, that is, every two code units: with AE 8E 00 00 the units
  // at odd indexes stay as they are.
  for (std::size_t i = 0; i < field.size(); ++i) field[i] ^= mask[i % mask.size()];
}

void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get_u16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

std::uint32_t get_u32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{in[at + i]} << (8 * i);
  return value;
}

std::string_view engine_name(std::span<const std::uint8_t> page) {
  const auto* begin = reinterpret_cast<const char*>(page.data() + kHeaderEngineNameOffset);
  const std::string_view field(begin, kHeaderEngineNameSize);
  // A name without a zero byte takes the whole field: find() then gives npos, which substr() cuts
  // to the field's length.
  return field.substr(0, field.find('\0'));
}

}  // namespace

std::vector<std::uint8_t> encode_header_page(const HeaderFields& fields) {
  // Preconditions of the caller: the password fits its field, and the date is positive and within
  // the range of password_mask().
  assert(fields.password.size() * 2 <= kHeaderPasswordSize);
  const auto mask = password_mask(fields.creation_date);
  assert(mask && fields.creation_date > 0);

  std::vector<std::uint8_t> page(kPageSize, 0);
  page[0] = kPageTypeHeader;
  page[1] = kPageMarker;
  std::memcpy(page.data() + kHeaderEngineNameOffset, kJetEngineName.data(), kJetEngineName.size());
  page[kHeaderVersionOffset] = kVersionJet4;

  put_u16(page, kHeaderCodePageOffset, fields.code_page);
  put_u32(page, kHeaderDatabaseKeyOffset, fields.database_key);
  const auto password = std::span(page).subspan(kHeaderPasswordOffset, kHeaderPasswordSize);
  for (std::size_t i = 0; i < fields.password.size(); ++i)
    put_u16(password, 2 * i, fields.password[i]);
  // The mask covers the whole field, so the zeros after a shorter password become mask bytes too;
  // decoding turns them back into the zeros that end it.
  apply_password_mask(password, *mask);
  put_u16(page, kHeaderSortOrderOffset, kSortOrderGeneral);
  std::memcpy(page.data() + kHeaderCreationDateOffset, &fields.creation_date, sizeof(double));

  mask_region(page);
  return page;
}

Result<HeaderFields> decode_header_page(std::span<const std::uint8_t> page) {
  if (page.size() < kPageSize) {
    return Error{ErrorCode::NotADatabase, "shorter than one 4096-byte page"};
  }
  const std::string_view engine = engine_name(page);
  if (page[0] != kPageTypeHeader) {
    return Error{ErrorCode::NotADatabase, "no Jet database header on page 0"};
  }
  if (engine == kMsisamEngineName) {
    return Error{ErrorCode::UnsupportedVersion,
                 "an MSISAM database (Microsoft Money/Works), not a Jet 4 database"};
  }
  if (engine == kAceEngineName) {
    return Error{ErrorCode::UnsupportedVersion,
                 "an Access 2007 or later (.accdb) database; only Jet 4 (Access 2000-2003 .mdb) "
                 "files can be read"};
  }
  if (engine != kJetEngineName) {
    return Error{ErrorCode::NotADatabase, "no Jet database header on page 0"};
  }
  const std::uint8_t version = page[kHeaderVersionOffset];
  if (version == kVersionJet3) {
    return Error{ErrorCode::UnsupportedVersion,
                 "a Jet 3 (Access 97) database; only Jet 4 (Access 2000-2003) files can be read: "
                 "convert it with Access first"};
  }
  if (version != kVersionJet4) {
    return Error{ErrorCode::UnsupportedVersion,
                 "an Access 2007 or later database; only Jet 4 (Access 2000-2003 .mdb) files "
                 "can be read"};
  }

  // The input is read-only and stays masked; the fields are read from an unmasked copy.
  std::vector<std::uint8_t> plain(page.begin(), page.begin() + kPageSize);
  mask_region(plain);

  HeaderFields fields;
  fields.code_page = get_u16(plain, kHeaderCodePageOffset);
  fields.database_key = get_u32(plain, kHeaderDatabaseKeyOffset);
  std::memcpy(&fields.creation_date, plain.data() + kHeaderCreationDateOffset, sizeof(double));
  const auto mask = password_mask(fields.creation_date);
  if (!mask) {
    return Error{ErrorCode::Damaged, "the creation date in the header (page 0) is out of range"};
  }
  const auto password = std::span(plain).subspan(kHeaderPasswordOffset, kHeaderPasswordSize);
  apply_password_mask(password, *mask);
  // A password that fills the field has no zero unit after it, so the field's end stops the loop
  // as well.
  for (std::size_t at = 0; at < password.size(); at += 2) {
    const char16_t unit = get_u16(password, at);
    if (unit == 0) break;
    fields.password.push_back(unit);
  }
  return fields;
}

}  // namespace velkaro::jet
