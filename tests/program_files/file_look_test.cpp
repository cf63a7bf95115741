// SPDX-License-Identifier: GPL-3.0-or-later
// What the file system says of a file the program could not use.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "program_files/file_look.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::app {
namespace {

TEST(FileLookTest, TheFileSystemTellsWhyAFileCannotBeRead) {
  namespace fs = std::filesystem;
  const testing::TemporaryFolder directory("file-look");
  const fs::path& root = directory.path();
  fs::create_symlink("gone.ini", root / "link.ini");
  const FileLook link = look_at(root / "link.ini");
  EXPECT_EQ(link.dangling_target, root / "gone.ini");
  std::ofstream(root / "plain.ini") << "[update]\n";
  EXPECT_EQ(look_at(root / "plain.ini").refusal, FileLook::Refusal::Other) << "readable";
  EXPECT_FALSE(look_at(root / "plain.ini").dangling_target);

  if (::geteuid() == 0) GTEST_SKIP() << "the modes forbid root nothing";
  fs::permissions(root / "plain.ini", fs::perms::none);
  const FileLook own_mode = look_at(root / "plain.ini");
  EXPECT_EQ(own_mode.refusal, FileLook::Refusal::FileMode);
  EXPECT_TRUE(own_mode.owned);
  fs::permissions(root / "plain.ini", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(root / "locked");
  std::ofstream(root / "locked" / "velkaro.ini") << "[update]\n";
  fs::permissions(root / "locked", fs::perms::none);
  const FileLook folder_mode = look_at(root / "locked" / "velkaro.ini");
  fs::permissions(root / "locked", fs::perms::owner_all);
  EXPECT_EQ(folder_mode.refusal, FileLook::Refusal::FolderMode);
  EXPECT_EQ(folder_mode.folder, root / "locked");
}

TEST(FileLookTest, AMessageNamesALinkByWhereItLeads) {
  namespace fs = std::filesystem;
  const testing::TemporaryFolder directory("real-path");
  const fs::path& root = directory.path();
  fs::create_directory(root / "etc");
  std::ofstream(root / "etc" / "velkaro.ini") << "[update]\n";
  fs::create_symlink("etc/velkaro.ini", root / "velkaro.ini");
  fs::create_symlink("nowhere.ini", root / "dangling.ini");
  EXPECT_EQ(real_path(root / "velkaro.ini"), root / "etc" / "velkaro.ini");
  EXPECT_EQ(real_path(root / "etc" / "velkaro.ini"), root / "etc" / "velkaro.ini") << "no link";
  EXPECT_EQ(real_path(root / "missing.ini"), root / "missing.ini");
}

}  // namespace
}  // namespace velkaro::app
