// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The site's web font: the dictionary's characters outside the Basic Multilingual Plane, cut
// from the Debian fonts the program draws them with (BabelStone Han, then HanaMinA and
// HanaMinB) by velkaro-cut-font (fontTools, in one process), as WOFF2, each font's licence
// beside it. Pieces are kept between runs in the user's cache folder. The style sheet
// names each cut by its unicode-range, so a browser loads one only for a page that shows one of
// its characters; every other character comes from the reader's own fonts.

#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "web/writer/site_folder.h"

namespace velkaro::tools {

// The family name the page's style asks for first.
inline constexpr std::string_view kSiteFontFamily = "Velkaro Rare";

struct SiteFont {
  std::string style;                  // the @font-face rules; "" when there is no font
  std::vector<std::string> warnings;  // what could not be done, in plain words
};

// Writes fonts/*.woff2 and their licences for `characters` into `folder`. A font or the
// cutting program (or its fontTools) that is missing is a warning, not a failure: those characters are then
// drawn by the reader's fonts, where they have them.
Result<SiteFont> write_site_font(const std::set<char32_t>& characters, SiteFolder& folder);

}  // namespace velkaro::tools
