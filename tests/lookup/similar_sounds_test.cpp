// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/similar_sounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"

namespace velkaro::lookup {
namespace {

struct AlikeCase {
  std::u16string a;
  std::u16string b;
  bool alike;
};

TEST(SimilarSounds, TheDefaultTableFoldsTheUsualJyutpingMerges) {
  const std::vector<AlikeCase> cases = {
      {u"NEI", u"LEI", true},    {u"NGAA", u"AA", true},  {u"NGO", u"O", true},
      {u"GWOK", u"GOK", true},   {u"KWONG", u"KONG", true}, {u"SIK", u"SIT", true},
      {u"SING", u"SIN", true},   {u"GAAT", u"GAT", true}, {u"LAAN", u"NANG", true},
      {u"JAT", u"JYUT", false},  {u"NGO", u"NO", false},  {u"SI", u"SAI", false},
      {u"GAM", u"GAN", false},   {u"NG", u"M", false},    {u"BAAK", u"PAAK", false},
  };
  const SimilarSounds& table = SimilarSounds::standard();
  ASSERT_FALSE(table.empty());
  for (const AlikeCase& c : cases) {
    EXPECT_EQ(table.folded(c.a) == table.folded(c.b), c.alike)
        << to_utf8(c.a) << " / " << to_utf8(c.b) << ": " << to_utf8(table.folded(c.a)) << ", "
        << to_utf8(table.folded(c.b));
  }
}

TEST(SimilarSounds, ReadsSetsOfSpellingsAtTheirPlaces) {
  struct Case {
    std::string name;
    std::u16string table;
    std::u16string syllable;
    std::u16string folded;
  };
  const std::vector<Case> cases = {
      {"a spelling anywhere, the first place it stands", u"a e", u"BEE", u"BAE"},
      {"the longest spelling at the first place", u"o oe", u"DOEO", u"DOO"},
      {"at the start only", u"^k ^g", u"GAG", u"KAG"},
      {"at the end only", u"n$ m$", u"MAM", u"MAN"},
      {"the empty spelling at the start", u"^ ^h", u"HO", u"O"},
      {"the whole syllable", u"^m$ ^ng$", u"NG", u"M"},
      {"the whole syllable only", u"^m$ ^ng$", u"NGO", u"NGO"},
      {"sets in order, separated by a comma", u"^l ^n, ^d ^l", u"NO", u"DO"},
      {"sets on lines, comments and blank lines", u"# merges\n\n^l ^n   # n-\r\nt$ k$\n", u"NAK",
       u"LAT"},
      {"lower-case letters are upper-cased", u"^l ^N", u"NOI", u"LOI"},
      {"an empty table folds nothing", u"", u"NEI", u"NEI"},
  };
  for (const Case& c : cases) {
    const Result<SimilarSounds> table = SimilarSounds::parse(c.table);
    ASSERT_TRUE(table) << c.name << ": " << table.error().message;
    EXPECT_EQ(table->folded(c.syllable), c.folded) << c.name;
  }
}

TEST(SimilarSounds, RefusesABrokenTableNamingTheLine) {
  struct Case {
    std::string name;
    std::u16string table;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one spelling alone", u"^n ^l\n^ng\n",
       "similar sounds, line 2: a set needs two spellings or more, separated by spaces"},
      {"a digit", u"n1 l",
       "similar sounds, line 1: \"n1\" is no spelling: Latin letters, ^ in front, $ behind"},
      {"^ in the middle", u"\n\nn^ l", "similar sounds, line 3: \"n^\" is no spelling: Latin "
                                       "letters, ^ in front, $ behind"},
      {"a set alone after a comma", u"n l, m",
       "similar sounds, line 1: a set needs two spellings or more, separated by spaces"},
  };
  for (const Case& c : cases) {
    const Result<SimilarSounds> table = SimilarSounds::parse(c.table);
    ASSERT_FALSE(table) << c.name;
    EXPECT_EQ(table.error().message, c.message) << c.name;
    EXPECT_EQ(table.error().code, ErrorCode::InvalidInput) << c.name;
  }
}

}  // namespace
}  // namespace velkaro::lookup
