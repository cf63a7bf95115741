// SPDX-License-Identifier: GPL-3.0-or-later
// The recent lookups and favourites: their files as the reader reads them, the order and limit of
// each list, and both kept across a restart without losing a file that could not be read.
#include "reader_lists/reader_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velkaro::reader_lists {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::u16string>;

// A scratch folder of its own under TMPDIR, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/reader_lists_test.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReadListFile, ReadsOneEntryALine) {
  struct Case {
    const char* name;
    std::string bytes;
    Entries entries;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"one line", "日\n", {u"日"}},
      {"no last line feed", "日\n一", {u"日", u"一"}},
      {"CR LF", "日\r\n一\r\n", {u"日", u"一"}},
      {"empty lines skipped", "\n日\n\n\r\n一\n", {u"日", u"一"}},
      {"beyond the BMP", "\xF0\xA0\x80\x80\n", {u"\U00020000"}},
      {"kept as written, blanks too", " 日 \n", {u" 日 "}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const fs::path file = folder.path() / "list.txt";
    write_bytes(file, c.bytes);
    Result<Entries> read = read_list_file(file);
    ASSERT_TRUE(read) << c.name << ": " << read.error().message;
    EXPECT_EQ(*read, c.entries) << c.name;
  }
}

TEST(ReadListFile, MissingFileIsEmptyAndOtherFailuresNameTheFile) {
  ScratchFolder folder;
  Result<Entries> missing = read_list_file(folder.path() / "none.txt");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());

  write_bytes(folder.path() / "gbk.txt", "\xC8\xD5\n");  // 日 in GBK
  Result<Entries> not_utf8 = read_list_file(folder.path() / "gbk.txt");
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().code, ErrorCode::InvalidInput);
  EXPECT_EQ(not_utf8.error().message.rfind((folder.path() / "gbk.txt").string() + ": line 1 ", 0),
            0u)
      << not_utf8.error().message;

  fs::create_directory(folder.path() / "folder.txt");
  Result<Entries> folder_read = read_list_file(folder.path() / "folder.txt");
  ASSERT_FALSE(folder_read);
  EXPECT_EQ(folder_read.error().code, ErrorCode::IsFolder);
}

TEST(WriteListFile, WritesWhatIsReadBackAndMakesTheFolder) {
  ScratchFolder folder;
  const fs::path file = folder.path() / "velkaro" / "list.txt";
  const Entries entries = {u"日", u"\U00020000", u"一"};
  ASSERT_TRUE(write_list_file(file, entries));
  EXPECT_EQ(read_bytes(file), "日\n\xF0\xA0\x80\x80\n一\n");
  Result<Entries> read = read_list_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, entries);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1)
      << "a temporary file was left";
}

TEST(CanKeep, RefusesWhatALineCannotHold) {
  EXPECT_TRUE(can_keep(u"日"));
  EXPECT_TRUE(can_keep(u"\U00020000"));
  for (const std::u16string_view text :
       {std::u16string_view(u""), std::u16string_view(u"日\n"), std::u16string_view(u"\r"),
        std::u16string_view(u"a\0b", 3), std::u16string_view(u"\xD840")}) {
    EXPECT_FALSE(can_keep(text)) << text.size();
  }
}

TEST(RecentLookups, LatestFirstEachOnceUpToTheLimit) {
  RecentLookups recent({u"一", u"日", u"一", u"", u"月"});
  EXPECT_EQ(recent.entries(), (Entries{u"一", u"日", u"月"}));
  EXPECT_TRUE(recent.add(u"月"));
  EXPECT_EQ(recent.entries(), (Entries{u"月", u"一", u"日"}));
  EXPECT_FALSE(recent.add(u"月")) << "already first";
  EXPECT_FALSE(recent.add(u"a\nb"));
  EXPECT_TRUE(recent.add(u"山"));
  EXPECT_EQ(recent.entries(), (Entries{u"山", u"月", u"一", u"日"}));

  RecentLookups full;
  for (std::size_t i = 0; i <= RecentLookups::kLimit; ++i) {
    full.add(std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
  }
  ASSERT_EQ(full.entries().size(), RecentLookups::kLimit);
  EXPECT_EQ(full.entries().front(),
            std::u16string(1, static_cast<char16_t>(0x4E00 + RecentLookups::kLimit)));
  EXPECT_FALSE(full.contains(u"一")) << "the oldest is dropped";
}

TEST(Favourites, ToggleAddsAtTheEndOrRemoves) {
  Favourites favourites({u"日", u"日"});
  EXPECT_EQ(favourites.entries(), (Entries{u"日"}));
  EXPECT_TRUE(favourites.toggle(u"一"));
  EXPECT_TRUE(favourites.toggle(u"月"));
  EXPECT_EQ(favourites.entries(), (Entries{u"日", u"一", u"月"}));
  EXPECT_TRUE(favourites.toggle(u"日"));
  EXPECT_EQ(favourites.entries(), (Entries{u"一", u"月"}));
  EXPECT_FALSE(favourites.toggle(u""));
  EXPECT_EQ(favourites.entries(), (Entries{u"一", u"月"}));
}

TEST(ReaderLists, KeptAcrossARestartInTheirFiles) {
  ScratchFolder home;
  const fs::path folder = home.path() / "data" / "velkaro";
  {
    ReaderLists lists(folder);
    EXPECT_TRUE(lists.problems().empty());
    ASSERT_TRUE(lists.add_recent(u"日"));
    ASSERT_TRUE(lists.add_recent(u"一"));
    ASSERT_TRUE(lists.toggle_favourite(u"日"));
  }
  EXPECT_EQ(read_bytes(folder / ReaderLists::kRecentFile), "一\n日\n");
  EXPECT_EQ(read_bytes(folder / ReaderLists::kFavouritesFile), "日\n");
  {
    ReaderLists lists(folder);
    EXPECT_EQ(lists.recent().entries(), (Entries{u"一", u"日"}));
    EXPECT_EQ(lists.favourites().entries(), (Entries{u"日"}));
    ASSERT_TRUE(lists.clear_recent());
    ASSERT_TRUE(lists.clear_favourites());
  }
  ReaderLists cleared(folder);
  EXPECT_TRUE(cleared.recent().entries().empty());
  EXPECT_TRUE(cleared.favourites().entries().empty());
  EXPECT_EQ(read_bytes(folder / ReaderLists::kRecentFile), "");
}

TEST(ReaderLists, AFileThatCannotBeReadIsNeverWrittenOver) {
  ScratchFolder home;
  const std::string gbk = "\xC8\xD5\n";
  write_bytes(home.path() / ReaderLists::kFavouritesFile, gbk);
  ReaderLists lists(home.path());
  ASSERT_EQ(lists.problems().size(), 1u);
  EXPECT_EQ(lists.problems()[0].code, ErrorCode::InvalidInput);

  Status toggled = lists.toggle_favourite(u"日");
  ASSERT_FALSE(toggled);
  EXPECT_EQ(toggled.error().code, ErrorCode::WriteFailed);
  EXPECT_NE(toggled.error().message.find(ReaderLists::kFavouritesFile), std::string::npos);
  EXPECT_TRUE(lists.favourites().contains(u"日")) << "kept for this run";
  EXPECT_FALSE(lists.clear_favourites());
  EXPECT_EQ(read_bytes(home.path() / ReaderLists::kFavouritesFile), gbk);
  EXPECT_TRUE(lists.add_recent(u"日")) << "the other list is written as usual";
}

TEST(ReaderLists, AFolderThatCannotBeWrittenGivesAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ScratchFolder home;
  fs::permissions(home.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ReaderLists lists(home.path() / "velkaro");
  Status added = lists.add_recent(u"日");
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().code, ErrorCode::WriteFailed);
  EXPECT_EQ(lists.recent().entries(), (Entries{u"日"}));
}

TEST(ReaderLists, WithoutAFolderTheListsLastOneRun) {
  ReaderLists lists(std::nullopt);
  EXPECT_TRUE(lists.add_recent(u"日"));
  EXPECT_TRUE(lists.toggle_favourite(u"日"));
  EXPECT_EQ(lists.recent().entries(), (Entries{u"日"}));
  EXPECT_TRUE(lists.favourites().contains(u"日"));
}

}  // namespace
}  // namespace velkaro::reader_lists
