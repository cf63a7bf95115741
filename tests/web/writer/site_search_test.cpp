// SPDX-License-Identifier: GPL-3.0-or-later
// The search's row files: consecutive rows, each file within its size, and the first row of each
// listed for the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/similar_sounds.h"
#include "tests/lookup/fixture.h"
#include "web/writer/site_search.h"

namespace velkaro::tools {
namespace {

using lookup::testing::FixtureRow;

TEST(SiteSearchTest, RowFilesAreCutBySizeAndListTheirFirstRows) {
  // 3,000 rows whose first lines of notes make about 1.8 MB, then one whose line alone is larger
  // than a file may be, then a short one.
  std::vector<FixtureRow> rows(3000,
                               FixtureRow{u"日", std::u16string(600, u'x'), u"jat6", u"", u""});
  rows.push_back(FixtureRow{u"月", std::u16string(kRowFileBytes, u'y'), u"jyut6", u"", u""});
  rows.push_back(FixtureRow{u"月", u"short", u"jyut6", u"", u""});
  const SiteSearch search =
      site_search(lookup::testing::make_store(rows), lookup::SimilarSounds::standard());

  ASSERT_EQ(search.row_files.size(), search.row_file_starts.size());
  ASSERT_GT(search.row_files.size(), 3u);
  EXPECT_EQ(search.row_file_starts.front(), 0u);
  for (std::size_t i = 0; i < search.row_files.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) EXPECT_LT(search.row_file_starts[i - 1], search.row_file_starts[i]);
    const std::size_t rows_in_file =
        (i + 1 < search.row_file_starts.size() ? search.row_file_starts[i + 1] : rows.size()) -
        search.row_file_starts[i];
    // Only a file of one row may pass the size, when that row alone does.
    if (rows_in_file > 1) EXPECT_LE(search.row_files[i].size(), kRowFileBytes);
  }
  // The long row sits alone in its file, and the short one after it starts the next.
  EXPECT_EQ(search.row_file_starts.back(), 3001u);
  EXPECT_EQ(search.row_file_starts[search.row_file_starts.size() - 2], 3000u);
}

}  // namespace
}  // namespace velkaro::tools
