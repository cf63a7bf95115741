// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Page 0 of a Jet 4 file: engine name, version, and the masked region holding the code page,
// the page-encoding key, the database password and the creation date.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace velkaro::jet {

struct HeaderPage {
  std::uint32_t database_key = 0;  // 0 = pages are not encoded
  std::u16string password;         // empty = no database password
  double creation_date;            // days since 1899-12-30
  std::uint16_t code_page = 1252;
  // Zeros follow the password in its field, as in every file seen. Other bytes there mean that
  // the field, or the creation date that masks it, is damaged (or that some program leaves them).
  bool password_padded = true;

  // The fields of a header page. Jet 3, ACE (.accdb) and MSISAM files, and unknown versions,
  // are refused as UnsupportedVersion, anything else that is not a Jet 4 header as
  // NotADatabase; a Jet 4 header with a creation date no file has as Damaged.
  static Result<HeaderPage> read(std::span<const std::uint8_t> page);

  // The page. The password has at most 20 code units and the creation date is positive (its
  // integer part masks the password); the writer checks both.
  std::vector<std::uint8_t> write() const;
};

}  // namespace velkaro::jet
