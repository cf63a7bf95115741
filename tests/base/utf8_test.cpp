// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 from and to the UTF-16 of a database.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velkaro {
namespace {

TEST(Utf8Test, RoundTripsEveryKindOfCharacter) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"", u""},
      {"a\t~\x7F", u"a\t~\x7F"},
      {"é\xC2\x80\xDF\xBF", u"é\x80\x7FF"},
      {"一\xEF\xBF\xBF", u"一\xFFFF"},
      {"𠀀\xF4\x8F\xBF\xBF", u"𠀀\xDBFF\xDFFF"},
      // Runs of ASCII longer than eight bytes, between and after other characters.
      {"音abcdefghijklmnopq音rstuvwxyz0123", u"音abcdefghijklmnopq音rstuvwxyz0123"},
      {"0123456\xC3\xA9" "89abcdef𠀀", u"0123456é89abcdef𠀀"},
  };
  for (const auto& [utf8, utf16] : cases) {
    SCOPED_TRACE(utf8);
    auto decoded = from_utf8(utf8);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, utf16);
    EXPECT_EQ(to_utf8(utf16), utf8);
  }
}

TEST(Utf8Test, LoneSurrogatesBecomeTheReplacementCharacter) {
  EXPECT_EQ(to_utf8(u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
}

TEST(Utf8Test, FindsTheFirstLoneSurrogateAndNamesIt) {
  const std::vector<std::pair<std::u16string, std::optional<char16_t>>> cases = {
      {u"", std::nullopt},
      {u"a\xD83D\xDE00" u"b", std::nullopt},           // a pair
      {u"\xD83D\xDE00\xDE00", u'\xDE00'},             // a low half after a pair
      {u"a\xDC00\xD800", u'\xDC00'},                   // a low half first: no pair
      {u"ab\xD800", u'\xD800'},                        // a high half at the end
      {u"\xD800\xD800\xDC00", u'\xD800'},             // a high half before a pair
      // Past the first sixteen units, and a pair across their end.
      {u"0123456789abcdefghij\xDC00", u'\xDC00'},
      {u"0123456789abcde\xD83D\xDE00" u"0123456789abcdef", std::nullopt},
      {u"0123456789abcde\xD83D" u"0123456789abcdef", u'\xD83D'},
  };
  for (const auto& [text, lone] : cases) {
    SCOPED_TRACE(to_utf8(text));
    EXPECT_EQ(lone_surrogate(text), lone);
  }
  EXPECT_EQ(code_unit_name(u'\xD800'), "U+D800");
  EXPECT_EQ(code_unit_name(u'a'), "U+0061");
}

TEST(Utf8Test, RejectsMalformedInputAtItsFirstBadByte) {
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"ab\x80", "invalid UTF-8 at byte 3"},              // a lone continuation byte
      {"\xC0\x80", "invalid UTF-8 at byte 1"},             // overlong U+0000
      {"\xE0\x80\xAF", "invalid UTF-8 at byte 1"},         // overlong "/"
      {"\xED\xB0\x80", "invalid UTF-8 at byte 1"},         // an encoded surrogate
      {"\xF4\x90\x80\x80", "invalid UTF-8 at byte 1"},     // above U+10FFFF
      {"x\xE4\xB8", "invalid UTF-8 at byte 2"},            // cut short at the end
      {"\xE4z\xB8", "invalid UTF-8 at byte 1"},            // cut short by another character
      {"\xFF", "invalid UTF-8 at byte 1"},
      {"abcdefghijkl\x80", "invalid UTF-8 at byte 13"},     // after eight ASCII bytes
      {"音音音音\xED\xA0\x80", "invalid UTF-8 at byte 13"},  // a surrogate after others
      {"音音\xE4\xB8", "invalid UTF-8 at byte 7"},           // cut short after others
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    auto decoded = from_utf8(text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().code, ErrorCode::InvalidInput);
    EXPECT_EQ(decoded.error().message, message);
    std::u16string out = u"kept";
    EXPECT_FALSE(append_from_utf8(out, text));
    EXPECT_EQ(out, u"kept");
  }
}

}  // namespace
}  // namespace velkaro
