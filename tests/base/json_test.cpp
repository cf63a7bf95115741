// SPDX-License-Identifier: GPL-3.0-or-later
// A UTF-16 text as a JSON string: every kind of code unit, each escape, and the surrogates,
// paired and lone.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace velkaro::tools {
namespace {

struct JsonCase {
  const char* name;
  std::u16string text;
  std::string json;
};

const JsonCase kCases[] = {
    {"Empty", u"", R"("")"},
    {"Ascii", u"jam1 [x]", R"("jam1 [x]")"},
    {"QuoteAndBackslash", u"a\"b\\c", R"("a\"b\\c")"},
    {"ShortEscapes", u"\n\r\t\b\f", R"("\n\r\t\b\f")"},
    {"OtherControlCharacters", std::u16string(u"\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
    {"DeleteAsItIs", u"\x7f", "\"\x7f\""},
    {"TwoBytes", u"é\u07ff", "\"\xc3\xa9\xdf\xbf\""},
    {"ThreeBytes", u"音\u0800\uffff", "\"\xe9\x9f\xb3\xe0\xa0\x80\xef\xbf\xbf\""},
    {"SurrogatePair", u"\U00020000x", "\"\xf0\xa0\x80\x80x\""},
    {"LoneHighAtTheEnd", u"a\xd840", R"("a\ud840")"},
    {"LoneHighBeforeAnotherUnit", u"\xd840\"", R"("\ud840\"")"},
    {"LoneLow", u"\xdc00音", "\"\\udc00\xe9\x9f\xb3\""},
    {"TwoHighsThenALow", u"\xd840\xd840\xdc00", "\"\\ud840\xf0\xa0\x80\x80\""},
};

TEST(JsonStringTest, EveryKindOfCodeUnit) {
  for (const JsonCase& c : kCases) {
    EXPECT_EQ(json_string(c.text), c.json) << c.name;
    std::string out = "{";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "{" + c.json) << c.name;
  }
}

}  // namespace
}  // namespace velkaro::tools
