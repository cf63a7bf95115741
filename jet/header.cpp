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

std::string_view engine_name(FixedBytes<kPageSize> page) {
  const auto name = page.bytes<kHeaderEngineNameOffset, kHeaderEngineNameSize>();
  const std::string_view field(reinterpret_cast<const char*>(name.data()), name.size());
  return field.substr(0, field.find('\0'));
}

}  // namespace

std::vector<std::uint8_t> HeaderPage::write() const {
  assert(password.size() * 2 <= kHeaderPasswordSize);
  const auto mask = password_mask(creation_date);
  assert(mask && creation_date > 0);

  std::vector<std::uint8_t> page(kPageSize, 0);
  page[0] = kPageTypeHeader;
  page[1] = kPageMarker;
  std::memcpy(page.data() + kHeaderEngineNameOffset, kJetEngineName.data(), kJetEngineName.size());
  page[kHeaderVersionOffset] = kVersionJet4;

  put_u16(page, kHeaderCodePageOffset, code_page);
  put_u32(page, kHeaderDatabaseKeyOffset, database_key);
  const auto field = std::span(page).subspan(kHeaderPasswordOffset, kHeaderPasswordSize);
  for (std::size_t i = 0; i < password.size(); ++i) put_u16(field, 2 * i, password[i]);
  apply_password_mask(field, *mask);
  put_u16(page, kHeaderSortOrderOffset, kSortOrderGeneral);
  put_f64(page, kHeaderCreationDateOffset, creation_date);

  mask_region(page);
  return page;
}

Result<HeaderPage> HeaderPage::read(std::span<const std::uint8_t> bytes) {
  const Checked<FixedBytes<kPageSize>> page = ByteView(bytes).fixed<kPageSize>(0);
  if (!page) return Error{ErrorCode::NotADatabase, "shorter than one 4096-byte page"};
  const std::string_view engine = engine_name(*page);
  if (page->u8<0>() != kPageTypeHeader) {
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
  const std::uint8_t version = page->u8<kHeaderVersionOffset>();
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

  std::array<std::uint8_t, kPageSize> plain{};
  std::copy_n(page->span().begin(), kPageSize, plain.begin());
  mask_region(plain);

  const FixedBytes<kPageSize> header(plain.data());
  HeaderPage fields;
  fields.code_page = header.u16<kHeaderCodePageOffset>();
  fields.database_key = header.u32<kHeaderDatabaseKeyOffset>();
  fields.creation_date = header.f64<kHeaderCreationDateOffset>();
  const auto mask = password_mask(fields.creation_date);
  if (!mask) {
    return Error{ErrorCode::Damaged, "the creation date in the header (page 0) is out of range"};
  }
  const auto password = std::span(plain).subspan(kHeaderPasswordOffset, kHeaderPasswordSize);
  apply_password_mask(password, *mask);
  const ByteView field(password);
  std::size_t at = 0;
  for (; at < field.size(); at += 2) {
    const Checked<std::uint16_t> unit = field.u16(at);
    if (!unit || *unit == 0) break;
    fields.password.push_back(static_cast<char16_t>(*unit));
  }
  fields.password_padded =
      std::all_of(password.begin() + static_cast<std::ptrdiff_t>(at), password.end(),
                  [](std::uint8_t byte) { return byte == 0; });
  return fields;
}

}  // namespace velkaro::jet
