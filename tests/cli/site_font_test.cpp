// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict site's web font kept between runs in the user's cache folder: a piece cut once is
// taken from the cache by the next run, and an entry changed in any way is cut again. A stand-in
// for the cutter on the PATH counts its runs and writes which run cut each piece.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {
namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class SiteFontCache : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = (fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
                           "velkaro-site-font-XXXXXX")
                              .string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
    const fs::path bin = folder_ / "bin";
    fs::create_directory(bin);
    put(bin / "velkaro-cut-font",
        "#!/bin/sh\n"
        "echo run >> '" + runs().string() + "'\n"
        "n=$(wc -l < '" + runs().string() + "')\n"
        "for a in \"$@\"; do\n"
        "  case \"$a\" in --output-file=*) printf 'piece of run %s' $n > \"${a#--output-file=}\";; esac\n"
        "done\n");
    fs::permissions(bin / "velkaro-cut-font", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
    dictionary_ = (folder_ / "rare.mdb").string();
    const Status written = jet::write_database_file(
        dictionary_, dictionary::dictionary_table_layout(), {{u"天", u"𠀀", u"tian1", u"", u""}}, {});
    ASSERT_TRUE(written.has_value()) << written.error().message;
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  fs::path runs() const { return folder_ / "runs"; }
  int run_count() const {
    const std::string text = read(runs());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  // The site's one piece of the font, after a run into a new folder that must succeed.
  std::string site_piece() {
    const fs::path out = folder_ / ("site-" + std::to_string(++sites_));
    const testing::CommandResult outcome = run_velkaro_dict({"site", dictionary_, out.string()});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.errors;
    std::vector<fs::path> pieces;
    for (const auto& entry : fs::directory_iterator(out / "fonts")) {
      if (entry.path().extension() == ".woff2") pieces.push_back(entry.path());
    }
    EXPECT_EQ(pieces.size(), 1u);
    return pieces.empty() ? "" : read(pieces.front());
  }
  std::vector<fs::path> cache_entries() const {
    std::vector<fs::path> entries;
    const fs::path folder = folder_ / "cache" / "velkaro" / "site-fonts";
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    return entries;
  }

  fs::path folder_;
  std::string saved_path_;
  std::string dictionary_;
  int sites_ = 0;
};

TEST_F(SiteFontCache, APieceIsCutOnceAndAChangedEntryIsCutAgain) {
  const std::string first = site_piece();
  if (run_count() == 0) GTEST_SKIP() << "no font for U+20000 is installed, so nothing is cut";
  EXPECT_EQ(first, "piece of run 1");
  ASSERT_EQ(cache_entries().size(), 1u);
  EXPECT_EQ(site_piece(), first) << "taken from the cache";
  EXPECT_EQ(run_count(), 1);

  struct Case {
    std::string name;
    std::function<std::string(std::string)> change;
  };
  const std::vector<Case> cases = {
      {"its first byte changed", [](std::string e) { e.front() ^= 1; return e; }},
      {"a byte of its key changed", [](std::string e) { e[e.find('/')] = '_'; return e; }},
      {"a byte of the piece changed, its size kept", [](std::string e) { e.back() ^= 1; return e; }},
      {"the piece cut short", [](std::string e) { e.pop_back(); return e; }},
      {"the piece grown", [](std::string e) { return e + "x"; }},
      {"empty", [](const std::string&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = cache_entries().front();
    put(entry, c.change(read(entry)));
    const int before = run_count();
    EXPECT_EQ(site_piece(), "piece of run " + std::to_string(before + 1)) << "cut again";
    EXPECT_EQ(run_count(), before + 1);
    ASSERT_EQ(cache_entries().size(), 1u) << "the entry written again, nothing left beside it";
    EXPECT_EQ(site_piece(), "piece of run " + std::to_string(before + 1)) << "and used";
    EXPECT_EQ(run_count(), before + 1);
  }
}

}  // namespace
}  // namespace velkaro::tools
