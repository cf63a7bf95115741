// SPDX-License-Identifier: GPL-3.0-or-later
// Every character drawn: each character of the sample dictionary has a glyph in the program's
// Song face or one of its fallbacks, and List1 gives every row one height whichever face draws
// its character.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <set>

#include "app/fonts.h"
#include "app/main_window.h"
#include "program_files/settings.h"
#include "dictionary/store.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"

namespace velkaro::app {
namespace {

// Characters of the sample that no font packaged in Debian 12 draws (checked with fc-query
// against fonts-babelstone-han, fonts-hanazono, fonts-noto-cjk, fonts-arphic-* and
// fonts-unifont, which also has glyphs beyond the Basic Multilingual Plane).
const std::set<char32_t> kInNoDebianFont = {
    0x30528,  // CJK Unified Ideographs Extension G
};

QString code_point(char32_t c) {
  return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

TEST(FontCoverageTest, EveryCharacterOfTheSampleDictionaryHasAGlyph) {
#ifndef VELKARO_SAMPLE_PROGRAM_FOLDER
  GTEST_SKIP() << "the sample dictionary is not built (VELKARO_SAMPLE_DICTIONARY=OFF)";
#else
  Result<dictionary::Store> store =
      dictionary::Store::open(VELKARO_SAMPLE_PROGRAM_FOLDER, kDefaultPassword);
  ASSERT_TRUE(store) << store.error().message;
  std::set<char32_t> characters;
  for (const dictionary::Field field : dictionary::kAllFields) {
    const dictionary::Column& column = store->column(field);
    for (std::size_t row = 0; row < column.size(); ++row) {
      const std::u16string text = column.at(row).to_u16string();
      for (const char32_t c : QStringView(text).toUcs4()) characters.insert(c);
    }
  }
  ASSERT_GT(characters.size(), 29000u);

  // Through the chain the program draws with: the Song face's stand-ins, then the system's.
  const QFontMetrics song(song_font(15));
  QStringList missing;
  for (const char32_t c : characters) {
    if (!song.inFontUcs4(c) && !kInNoDebianFont.contains(c)) missing << code_point(c);
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.size() << " characters have no glyph: "
                                 << missing.mid(0, 40).join(QLatin1Char(' '));
#endif
}

TEST(FontCoverageTest, List1RowsHaveOneHeightWhicheverFaceDrawsThem) {
  MainWindow form(std::filesystem::path("/nonexistent"));
  form.show_for_start();
  testing::ShownForm window(form);
  // A character of the Song face's own stand-in, Extension B characters from fallback faces
  // with other line heights, Extension G, and a Latin letter.
  for (const char16_t* item : {u"音", u"\U00020000", u"\U0002A700", u"\U00030000", u"A"}) {
    window.append(lookup::ListBox::List1, item);
  }
  auto* list1 = form.findChild<QListWidget*>(QStringLiteral("List1"));
  ASSERT_NE(list1, nullptr);
  const int height = list1->visualItemRect(list1->item(0)).height();
  EXPECT_GE(height, QFontMetrics(list1->font()).height());
  for (int row = 1; row < list1->count(); ++row) {
    EXPECT_EQ(list1->visualItemRect(list1->item(row)).height(), height) << list1->item(row)->text();
  }
}

}  // namespace
}  // namespace velkaro::app
