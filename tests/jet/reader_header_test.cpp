// SPDX-License-Identifier: GPL-3.0-or-later
// The RC4 stream, the header mask and the header page's fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jet/format.h"
#include "jet/header.h"
#include "jet/rc4.h"

namespace velkaro::jet {
namespace {

TEST(Rc4, HeaderMaskStreamHasTheKnownFirstAndLastBytes) {
  // XOR with zeros leaves the key stream itself in the buffer, so the expected bytes can be
  // compared directly.
  std::vector<std::uint8_t> stream(kHeaderMaskedSize, 0);
  rc4_xor(kHeaderMaskKey, stream);
  const std::vector<std::uint8_t> first = {0xB5, 0x6F, 0x03, 0x62, 0x61, 0x08, 0xC2, 0x55,
                                           0xEB, 0xA9, 0x67, 0x72, 0x43, 0x3F, 0x00, 0x9C};
  const std::vector<std::uint8_t> last = {0x0C, 0xED, 0xE9, 0x2D, 0x62, 0xD4};
  EXPECT_TRUE(std::equal(first.begin(), first.end(), stream.begin()));
  // The tail is right only if the generator stayed in step over all kHeaderMaskedSize bytes; the
  // first 16 alone would not show a later slip.
  EXPECT_TRUE(std::equal(last.begin(), last.end(), stream.end() - 6));
}

// The password field of a file without password is the creation date's integer part repeated,
// after the header mask is removed.
TEST(HeaderPage, NoPasswordStoresTheDateMaskAlone) {
  const auto page = HeaderPage{0, u"", 38143.55, 1252}.write();
  ASSERT_EQ(page.size(), kPageSize);
  std::vector<std::uint8_t> plain = page;
  rc4_xor(kHeaderMaskKey, std::span(plain).subspan(kHeaderMaskedOffset, kHeaderMaskedSize));
  for (std::size_t i = 0; i < kHeaderPasswordSize; i += 4) {
    const std::uint8_t expected[] = {0xFF, 0x94, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(plain.data() + kHeaderPasswordOffset + i, expected, 4), 0) << i;
  }
  const auto fields = HeaderPage::read(page);
  ASSERT_TRUE(fields) << fields.error().message;
  EXPECT_EQ(fields->password, u"");
}

TEST(HeaderPage, FieldsRoundTrip) {
  const HeaderPage cases[] = {
      {0, u"secret", 45292.0, 1252},
      {0x12345678, u"Пароль字库", 1.5, 936},
      {0, u"12345678901234567890", 2958465.99, 1252},  // 20 code units, the largest date
      {0, u"\U0001F600x", 44000.25, 1252},             // a surrogate pair
  };
  for (const HeaderPage& original : cases) {
    const auto decoded = HeaderPage::read(original.write());
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->database_key, original.database_key);
    EXPECT_EQ(decoded->password, original.password);
    EXPECT_EQ(decoded->creation_date, original.creation_date);
    EXPECT_EQ(decoded->code_page, original.code_page);
  }
}

TEST(HeaderPage, OtherFilesAreRefusedWithTheirKind) {
  const auto jet4 = HeaderPage{0, u"", 45292.0, 1252}.write();
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::vector<std::uint8_t> page = jet4;
    std::memcpy(page.data() + at, bytes.data(), bytes.size());
    return page;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> page;
    ErrorCode code;
  };
  const Case cases[] = {
      {"Jet 3", with(kHeaderVersionOffset, std::string_view("\0", 1)),
       ErrorCode::UnsupportedVersion},
      {"Access 2010", with(kHeaderVersionOffset, "\x03"), ErrorCode::UnsupportedVersion},
      {"accdb", with(kHeaderEngineNameOffset, "Standard ACE DB"), ErrorCode::UnsupportedVersion},
      {"MSISAM", with(kHeaderEngineNameOffset, "MSISAM Database"), ErrorCode::UnsupportedVersion},
      {"other engine", with(kHeaderEngineNameOffset, "Some Other DB"), ErrorCode::NotADatabase},
      {"data page first", with(0, "\x01"), ErrorCode::NotADatabase},
      {"short", std::vector<std::uint8_t>(jet4.begin(), jet4.begin() + 100),
       ErrorCode::NotADatabase},
      {"zeros", std::vector<std::uint8_t>(kPageSize, 0), ErrorCode::NotADatabase},
  };
  for (const Case& c : cases) {
    const auto decoded = HeaderPage::read(c.page);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.error().code, c.code) << c.what << ": " << decoded.error().message;
  }
}

}  // namespace
}  // namespace velkaro::jet
