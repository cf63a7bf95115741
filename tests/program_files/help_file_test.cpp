// SPDX-License-Identifier: GPL-3.0-or-later
// The help file's objects read by chmlib in a child process: the built help file whole, and
// files that are not one refused by name, with the program unharmed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "program_files/help_file.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::app {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(HelpFileReadingTest, TheBuiltHelpFileGivesItsPagesByPathInAnyAsciiCase) {
  const Result<HelpObjects> objects = read_help_file(VELKARO_HELP_CHM);
  ASSERT_TRUE(objects) << objects.error().message;
  const std::string* page = objects->find("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->find("<html"), std::string::npos);
  EXPECT_EQ(objects->find("/INDEX.HTML"), page);
  EXPECT_NE(objects->find("/#SYSTEM"), nullptr);
  EXPECT_EQ(objects->find("/no-such-page.html"), nullptr);
}

TEST(HelpFileReadingTest, WhatIsNoHelpFileIsRefusedNamingIt) {
  const testing::TemporaryFolder folder("help-file");
  const std::filesystem::path regressions = VELKARO_HELP_REGRESSIONS;
  const struct {
    const char* what;
    std::filesystem::path file;
    ErrorCode code;
  } cases[] = {
      {"no file", folder.path() / "help.chm", ErrorCode::FileMissing},
      {"a folder", folder.path(), ErrorCode::IsFolder},
      {"a file that makes chmlib divide by zero", regressions / "chm-open-divides-by-zero.chm",
       ErrorCode::HelpFileDamaged},
  };
  for (const auto& c : cases) {
    const Result<HelpObjects> objects = read_help_file(c.file);
    ASSERT_FALSE(objects) << c.what;
    EXPECT_EQ(objects.error().code, c.code) << c.what << ": " << objects.error().message;
    EXPECT_TRUE(objects.error().message.starts_with(c.file.string())) << objects.error().message;
  }
  for (const std::string& bytes : {std::string(), std::string("ITSF"), std::string(4096, '\xff')}) {
    const Result<HelpObjects> objects = read_help_bytes(bytes_of(bytes), "help.chm");
    ASSERT_FALSE(objects) << bytes.size() << " bytes";
    EXPECT_EQ(objects.error().code, ErrorCode::HelpFileDamaged);
    EXPECT_TRUE(objects.error().message.starts_with("help.chm")) << objects.error().message;
  }
}

}  // namespace
}  // namespace velkaro::app
