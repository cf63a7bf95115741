// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The static web edition of a dictionary. Every answer the page shows is computed here, by the
// project's lookups over a window, and written as data files that the page fetches and draws:
//
//   index.html                  the page, with the site's settings as a JSON data block
//   velkaro.HASH.js, style.HASH.css, fonts.HASH.css, manifest.HASH.webmanifest, icons/
//   velkaro-worker.HASH.js, velkaro.HASH.wasm   the program's core, which opens the reader's
//                               own dictionary file on the reader's device
//   sw.js                       the service worker (its name must stay the same)
//   data/EDITION/g/N.json       characters: {"字": {"g": [hits], "s": [hits]}}, g the glyph
//                               lookup's hits, s the candidate selection's (left out when the
//                               same); a hit is [reading, Text3, Text4, Text5(, sound file)]
//   data/EDITION/r/N.json       upper-cased readings: {"JAT6": [List1's items]}
//   data/EDITION/s/N.json, s.json   the search's answers and their settings (site_search.h),
//                               with search.HASH.js, which draws them; none without rows
//   data/EDITION/t/N.json, p.json   the rows the answers name, and the texts patterns fit
//   sound/HASH.wav, fonts/      the recordings, the web font and its licences
//
// The data files hold runs of keys in code unit order; the settings in index.html list each
// file's first key, so the page finds the one file that holds a key. EDITION is a hash of the
// data files, and HASH of the file's own bytes, so a host can cache those files for ever.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "dictionary/store.h"
#include "web/writer/site_folder.h"

namespace velkaro::tools {

struct SiteOptions {
  std::u16string title;                        // the page's title
  std::string edition;                         // the dictionary's date, YYYY-MM-DD
  std::optional<std::filesystem::path> sound;  // the recordings folder
  bool own_file_only = false;                  // a page for the reader's own file alone
  bool search = false;                         // the search's answers (site_search.h)
};

struct SiteSummary {
  std::size_t characters = 0;  // distinct texts of 字形
  std::size_t readings = 0;    // distinct upper-cased texts of 拼音
  std::size_t recordings = 0;
  std::vector<std::string> warnings;
};

Result<SiteSummary> write_site(const dictionary::Store& store, const SiteOptions& options,
                               SiteFolder& folder);

}  // namespace velkaro::tools
