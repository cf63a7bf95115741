// SPDX-License-Identifier: GPL-3.0-or-later
// The site writer's record of a site's files: the names it takes and its marker, read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/writer/site_files.h"

namespace velkaro::tools {
namespace {

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(SiteFilesTest, ANameOfASiteFileStaysBeneathTheSite) {
  const struct {
    std::string_view name;
    bool taken;
  } cases[] = {
      {"index.html", true},
      {"icons/velkaro.svg", true},
      {"字/一.json", true},
      {"", false},
      {"/etc/passwd", false},
      {"../victim", false},
      {"a/../../victim", false},
      {"./index.html", false},
      {"a//b", false},
      {"a/", false},
      {std::string_view("a\0b", 3), false},
      {"a\nb", false},
      {"a\x7f", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!site_name_fault(c.name).has_value(), c.taken) << c.name;
  }
}

TEST(SiteFilesTest, AMarkerReadsBackAsTheFilesItRecords) {
  const std::vector<SiteFile> files{site_file("b/two.json", bytes_of("{}")),
                                    site_file("a.html", bytes_of("<p>")),
                                    site_file("empty", bytes_of(""))};
  EXPECT_EQ(files[0].size, 2u);
  EXPECT_NE(files[0].hash, site_file("b/two.json", bytes_of("[]")).hash) << "the bytes count";
  const Result<Marker> marker = parse_marker(marker_text(files));
  ASSERT_TRUE(marker) << marker.error().message;
  EXPECT_FALSE(marker->being_written);
  ASSERT_EQ(marker->files.size(), 3u);
  // In the order of their names.
  const std::vector<std::string> names{"a.html", "b/two.json", "empty"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const SiteFile& read = marker->files[i];
    EXPECT_EQ(read.name, names[i]);
    const auto written = std::ranges::find(files, names[i], &SiteFile::name);
    EXPECT_EQ(read.size, written->size);
    EXPECT_EQ(read.hash, written->hash);
  }

  const Result<Marker> while_written = parse_marker(marker_text_while_written());
  ASSERT_TRUE(while_written);
  EXPECT_TRUE(while_written->being_written);
  EXPECT_TRUE(while_written->files.empty());
}

TEST(SiteFilesTest, AMarkerThatBreaksItsRulesIsRefusedNamingTheLine) {
  const std::string first_line = marker_text({});
  const std::string hash = site_file("x", bytes_of("x")).hash;
  const struct {
    const char* what;
    std::string text;
    const char* line;
  } cases[] = {
      {"another program's file", "something else\n", "line 1"},
      {"no line end", first_line + hash + " 1 x", "line 2"},
      {"no size", first_line + hash + " x\n", "line 2"},
      {"a short hash", first_line + hash.substr(1) + " 1 x\n", "line 2"},
      {"a name out of the site", first_line + hash + " 1 ../x\n", "line 2"},
      {"the marker itself", first_line + hash + " 1 .velkaro-site\n", "line 2"},
      {"a name twice", first_line + hash + " 1 x\n" + hash + " 1 x\n", "line 3"},
  };
  for (const auto& c : cases) {
    const Result<Marker> marker = parse_marker(c.text);
    ASSERT_FALSE(marker) << c.what;
    EXPECT_EQ(marker.error().code, ErrorCode::InvalidInput) << c.what;
    EXPECT_TRUE(marker.error().message.starts_with(c.line)) << c.what << ": " << marker.error().message;
  }
}

}  // namespace
}  // namespace velkaro::tools
