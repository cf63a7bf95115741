// SPDX-License-Identifier: GPL-3.0-or-later
#include "dictionary/field_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velkaro::dictionary {
namespace {

// A field value in a case table: nullopt is Null.
using Cell = std::optional<std::u16string>;

FieldValue value_of(const Cell& cell) {
  return cell ? FieldValue(*cell) : FieldValue::null();
}

TEST(FieldValue, EqualsIsExactAndFalseForNull) {
  struct Case {
    const char* name;
    std::u16string text;
    Cell value;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"same units", u"字", u"字", true},
      {"empty against empty", u"", u"", true},
      {"letter case counts", u"a", u"A", false},
      {"trailing blank counts", u"字", u"字 ", false},
      {"leading blank counts", u"字", u" 字", false},
      {"full-width differs from half-width", u"a", u"\uFF41", false},
      {"prefix is not equal", u"字", u"字形", false},
      {"outside the BMP", u"\U00020000", u"\U00020000", true},
      {"Null against a text", u"字", std::nullopt, false},
      {"Null against empty", u"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equals(c.text, value_of(c.value)), c.expected) << c.name;
  }
}

TEST(FieldValue, NonEmptyNeedsOneUnit) {
  struct Case {
    const char* name;
    Cell value;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"empty text", u"", false},
      {"Null", std::nullopt, false},
      {"one blank", u" ", true},
      {"number sign", u"#", true},
      {"NUL unit", std::u16string(1, u'\0'), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_non_empty(value_of(c.value)), c.expected) << c.name;
  }
}

TEST(FieldValue, UpperCaseMapsOneUnitToOne) {
  struct Case {
    const char* name;
    char16_t unit;
    char16_t expected;
  };
  const std::vector<Case> cases = {
      {"a", u'a', u'A'},
      {"z", u'z', u'Z'},
      {"upper stays", u'Q', u'Q'},
      {"digit stays", u'7', u'7'},
      {"blank stays", u' ', u' '},
      {"backquote before a", u'`', u'`'},
      {"brace after z", u'{', u'{'},
      {"Chinese stays", u'字', u'字'},
      {"Latin-1 e acute", u'\u00E9', u'\u00C9'},
      {"y diaeresis leaves Latin-1", u'\u00FF', u'\u0178'},
      {"micro sign to Greek mu", u'\u00B5', u'\u039C'},
      {"sharp s has no single upper", u'\u00DF', u'\u00DF'},
      {"dotless i", u'\u0131', u'I'},
      {"long s", u'\u017F', u'S'},
      {"a caron (pinyin)", u'\u01CE', u'\u01CD'},
      {"u diaeresis caron (pinyin)", u'\u01DA', u'\u01D9'},
      {"title-case dz caron", u'\u01C5', u'\u01C4'},
      {"n apostrophe has no single upper", u'\u0149', u'\u0149'},
      {"Greek alpha", u'\u03B1', u'\u0391'},
      {"Greek final sigma", u'\u03C2', u'\u03A3'},
      {"Cyrillic ya", u'\u044F', u'\u042F'},
      {"Cyrillic io", u'\u0451', u'\u0401'},
      {"full-width a", u'\uFF41', u'\uFF21'},
      {"full-width z", u'\uFF5A', u'\uFF3A'},
      {"full-width number sign stays", u'\uFF03', u'\uFF03'},
      {"lone high surrogate stays", u'\xD801', u'\xD801'},
      {"last unit stays", u'\xFFFF', u'\xFFFF'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(upper_case(c.unit)), static_cast<int>(c.expected)) << c.name;
  }
}

TEST(FieldValue, UpperCaseOfAnUpperCaseUnitIsItself) {
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const char16_t upper = upper_case(static_cast<char16_t>(unit));
    ASSERT_EQ(static_cast<int>(upper_case(upper)), static_cast<int>(upper))
        << "unit U+" << std::hex << static_cast<int>(unit);
  }
}

TEST(FieldValue, UpperCasedTextsKeepTheirLength) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"lower", u"zhong1", u"ZHONG1"},
      {"mixed", u"ZhOnG1", u"ZHONG1"},
      {"pinyin tone marks", u"l\u01DA", u"L\u01D9"},
      {"Chinese, digits and blanks stay", u"字 12 形", u"字 12 形"},
      {"empty", u"", u""},
      {"sharp s keeps the length", u"stra\u00DFe", u"STRA\u00DFE"},
      {"ligature ff keeps the length", u"\uFB00", u"\uFB00"},
      {"outside the BMP stays", u"\U00010428x", u"\U00010428X"},
  };
  for (const Case& c : cases) {
    const std::u16string upper = upper_cased(c.text);
    EXPECT_EQ(upper, c.expected) << c.name;
    EXPECT_EQ(upper.size(), c.text.size()) << c.name;
  }
}

TEST(FieldValue, UpperCasedValueKeepsNull) {
  EXPECT_TRUE(upper_cased(FieldValue::null()).is_null);
  const UpperCasedValue empty = upper_cased(FieldValue(u""));
  EXPECT_FALSE(empty.is_null);
  EXPECT_EQ(empty.text, u"");
  EXPECT_EQ(upper_cased(FieldValue(u"ab")).text, u"AB");
}

TEST(FieldValue, EqualsUpperCasedAgreesWithComparingCopies) {
  const std::vector<Cell> values = {
      u"zhong", u"ZHONG", u"Zhong", u"zhong ", u" zhong", u"zhon", u"", u" ", u"l\u01DA",
      u"L\u01D9", u"\uFF5A", u"\uFF3A", u"\u00DF", u"\u017F", u"s", u"字", std::nullopt,
  };
  for (const Cell& key_cell : values) {
    if (!key_cell) continue;
    const std::u16string key = upper_cased(*key_cell);
    for (const Cell& cell : values) {
      const UpperCasedValue upper = upper_cased(value_of(cell));
      const bool expected = !upper.is_null && upper.text == key;
      EXPECT_EQ(equals_upper_cased(key, value_of(cell)), expected)
          << "key " << key.size() << " units, value "
          << (cell ? std::to_string(cell->size()) + " units" : "Null");
    }
  }
}

TEST(FieldValue, ToTextGivesTheTextAndFailsForNull) {
  const std::vector<std::u16string> texts = {u"", u" ", u"a#b", std::u16string(1, u'\0'),
                                             std::u16string(70000, u'字')};
  for (const std::u16string& text : texts) {
    const Result<std::u16string> converted = to_text(FieldValue(text));
    ASSERT_TRUE(converted.has_value()) << text.size() << " units";
    EXPECT_EQ(*converted, text);
  }
  const Result<std::u16string> null = to_text(FieldValue::null());
  ASSERT_FALSE(null.has_value());
  EXPECT_EQ(null.error().code, ErrorCode::NullValue);
  EXPECT_FALSE(null.error().message.empty());
}

TEST(FieldValue, DisplayFormTurnsNumberSignsIntoLineBreaks) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"between two letters", u"a#b", u"a\r\nb"},
      {"two in a row", u"a##b", u"a\r\n\r\nb"},
      {"at start and end", u"#a#", u"\r\na\r\n"},
      {"only signs", u"###", u"\r\n\r\n\r\n"},
      {"no sign", u"形音义", u"形音义"},
      {"empty", u"", u""},
      {"full-width sign stays", u"a\uFF03b", u"a\uFF03b"},
      {"existing breaks stay", u"a\r\nb\n", u"a\r\nb\n"},
      {"outside the BMP around a sign", u"\U00020000#\U00020001", u"\U00020000\r\n\U00020001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_form(c.text), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velkaro::dictionary
