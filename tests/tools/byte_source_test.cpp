// SPDX-License-Identifier: GPL-3.0-or-later
// A source file read once: build reads SOURCE twice (checked, then written), and a file written
// to meanwhile, by any of these changes, is refused naming it instead of being written as a
// table that was never checked.
#include "tools/velkaro-dict/byte_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/tools/scratch_folder.h"

namespace velkaro::tools {
namespace {

// Reads `bytes` to its end; the first error, or the number of bytes read.
Result<std::size_t> read_through(FileBytes& bytes) {
  std::size_t total = 0;
  for (;;) {
    Result<std::string_view> piece = bytes.read();
    if (!piece) return std::move(piece).error();
    if (piece->empty()) return total;
    total += piece->size();
  }
}

void write_file(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream(path, std::ios::binary | mode) << text;
}

TEST(FileBytesTest, ASourceWrittenToBetweenOrDuringPassesIsRefused) {
  ScratchFolder scratch;
  const std::string path = scratch.path("source.tsv");
  // More than one piece of 1 MiB, so that a change can come in the middle of a pass.
  const std::string table(3 << 20, 'a');
  struct Case {
    const char* name;
    bool during_the_first_pass;  // else between the passes
    std::function<void()> change;
  };
  const Case cases[] = {
      {"truncated between", false, [&] { std::filesystem::resize_file(path, table.size() / 2); }},
      {"appended to between", false, [&] { write_file(path, "more\n", std::ios::app); }},
      {"rewritten at the same size between", false,
       [&] { write_file(path, std::string(table.size(), 'b'), std::ios::trunc); }},
      {"truncated during", true, [&] { std::filesystem::resize_file(path, table.size() / 2); }},
      {"appended to during", true, [&] { write_file(path, "more\n", std::ios::app); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, table, std::ios::trunc);
    Result<FileBytes> bytes = FileBytes::open(path);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<std::size_t> first(std::size_t{0});
    if (c.during_the_first_pass) {
      ASSERT_TRUE(bytes->read());
      c.change();
      first = read_through(*bytes);
    } else {
      first = read_through(*bytes);
      ASSERT_TRUE(first) << first.error().message;
      EXPECT_EQ(*first, table.size());
      c.change();
    }
    // Refused at the end of the pass, at the rewind or at the end of the next pass.
    Status refused = first ? bytes->rewind() : Status(first.error());
    if (refused) {
      Result<std::size_t> second = read_through(*bytes);
      refused = second ? Status(Done{}) : Status(second.error());
    }
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::FileUnreadable);
    EXPECT_EQ(refused.error().message.rfind(path + ": changed while it was read", 0), 0u)
        << refused.error().message;
  }
}

TEST(FileBytesTest, AnUnchangedSourceReadsAlikeOnEveryPass) {
  ScratchFolder scratch;
  const std::string path = scratch.path("source.tsv");
  write_file(path, std::string((1 << 20) + 17, 'x'), std::ios::trunc);
  Result<FileBytes> bytes = FileBytes::open(path);
  ASSERT_TRUE(bytes) << bytes.error().message;
  for (int pass = 0; pass < 3; ++pass) {
    Result<std::size_t> read = read_through(*bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, (1u << 20) + 17);
    ASSERT_TRUE(bytes->rewind());
  }
}

}  // namespace
}  // namespace velkaro::tools
