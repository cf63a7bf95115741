// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/header.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/rc4.h"

namespace velkaro::jet {
namespace {

constexpr std::string_view kJetEngineName = "Standard Jet DB";
constexpr std::string_view kAceEngineName = "Standard ACE DB";
constexpr std::string_view kMsisamEngineName = "MSISAM Database";

void mask_region(std::span<std::uint8_t> page) {
  rc4_xor(kHeaderMaskKey, page.subspan(kHeaderMaskedOffset, kHeaderMaskedSize));
}

// The password is XORed with the integer part of the creation date, as 4 little-endian bytes;
// nullopt for a date no file can have.
std::optional<std::array<std::uint8_t, 4>> password_mask(double creation_date) {
  if (!(creation_date >= kFirstDay && creation_date < kLastDay + 1)) return std::nullopt;
  return le_bytes(static_cast<std::uint32_t>(static_cast<std::int32_t>(creation_date)));
}

void apply_password_mask(std::span<std::uint8_t> field, const std::array<std::uint8_t, 4>& mask) {
  for (std::size_t i = 0; i < field.size(); ++i) field[i] ^= mask[i % mask.size()];
}

std::string_view engine_name(std::span<const std::uint8_t> page) {
  const auto* begin = reinterpret_cast<const char*>(page.data() + kHeaderEngineNameOffset);
  const std::string_view field(begin, kHeaderEngineNameSize);
  return field.substr(0, field.find('\0'));
}

}  // namespace

std::vector<std::uint8_t> encode_header_page(const HeaderFields& fields) {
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
  apply_password_mask(password, *mask);
  put_u16(page, kHeaderSortOrderOffset, kSortOrderGeneral);
  put_f64(page, kHeaderCreationDateOffset, fields.creation_date);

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
  if (version > kVersionLastAce) {
    return Error{ErrorCode::UnsupportedVersion,
                 "version " + std::to_string(version) +
                     " in the header, which no Jet or Access version has; only Jet 4 (Access "
                     "2000-2003 .mdb) files can be read"};
  }
  if (version != kVersionJet4) {
    return Error{ErrorCode::UnsupportedVersion,
                 "an Access 2007 or later database; only Jet 4 (Access 2000-2003 .mdb) files "
                 "can be read"};
  }

  std::vector<std::uint8_t> plain(page.begin(), page.begin() + kPageSize);
  mask_region(plain);

  const ByteView header(plain);
  HeaderFields fields;
  fields.code_page = header.u16(kHeaderCodePageOffset);
  fields.database_key = header.u32(kHeaderDatabaseKeyOffset);
  fields.creation_date = header.f64(kHeaderCreationDateOffset);
  const auto mask = password_mask(fields.creation_date);
  if (!mask) {
    return Error{ErrorCode::Damaged, "the creation date in the header (page 0) is out of range"};
  }
  const auto password = std::span(plain).subspan(kHeaderPasswordOffset, kHeaderPasswordSize);
  apply_password_mask(password, *mask);
  std::size_t at = 0;
  for (; at < password.size(); at += 2) {
    const char16_t unit = header.u16(kHeaderPasswordOffset + at);
    if (unit == 0) break;
    fields.password.push_back(unit);
  }
  fields.password_padded =
      std::all_of(password.begin() + static_cast<std::ptrdiff_t>(at), password.end(),
                  [](std::uint8_t byte) { return byte == 0; });
  return fields;
}

}  // namespace velkaro::jet
