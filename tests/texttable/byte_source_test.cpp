// SPDX-License-Identifier: GPL-3.0-or-later
// A source file read once: build reads SOURCE twice (checked, then written), and a file written
// to meanwhile, by any of these changes, is refused naming it instead of being written as a
// table that was never checked.
#include "texttable/byte_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/scratch_folder.h"

namespace velkaro::tools {
namespace {

// Reads `bytes` to its end; the first error, or the number of bytes read.
Result<std::size_t> read_through(ByteSource& bytes, std::string* read = nullptr) {
  std::size_t total = 0;
  for (;;) {
    Result<std::string_view> piece = bytes.read();
    if (!piece) return std::move(piece).error();
    if (piece->empty()) return total;
    total += piece->size();
    if (read != nullptr) read->append(*piece);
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
    Result<FileBytes> bytes = FileBytes::open(path, max_source_bytes(""));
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
  Result<FileBytes> bytes = FileBytes::open(path, max_source_bytes(""));
  ASSERT_TRUE(bytes) << bytes.error().message;
  for (int pass = 0; pass < 3; ++pass) {
    Result<std::size_t> read = read_through(*bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, (1u << 20) + 17);
    ASSERT_TRUE(bytes->rewind());
  }
}

// A source past its limit is refused naming it, whether its size is known at the open (a file)
// or only as it is read (a stream, a file that grows).
TEST(SourceLimitTest, ASourcePastItsLimitIsRefused) {
  ScratchFolder scratch;
  const std::string path = scratch.path("source.tsv");
  write_file(path, std::string(1000, 'x'), std::ios::trunc);
  Result<FileBytes> at_limit = FileBytes::open(path, 1000);
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  ASSERT_TRUE(read_through(*at_limit));

  Result<FileBytes> over = FileBytes::open(path, 999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, ErrorCode::InvalidInput);
  EXPECT_EQ(over.error().message, path + ": larger than 999 bytes: no table that large fits in "
                                         "the 2 GiB a Jet 4 file can hold");

  Result<FileBytes> growing = FileBytes::open(path, 1500);
  ASSERT_TRUE(growing) << growing.error().message;
  write_file(path, std::string(1000, 'y'), std::ios::app);
  Result<std::size_t> grown = read_through(*growing);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().message.rfind(path + ": larger than 1500 bytes", 0), 0u)
      << grown.error().message;
}

// Standard input is read as it comes, kept for the second pass, and refused past its limit.
TEST(SourceLimitTest, AStreamIsKeptForTheSecondPassUpToItsLimit) {
  const std::string sent = std::string(3 << 20, 'a') + "end";
  struct Case {
    const char* name;
    std::uint64_t limit;
    bool read_whole;
  };
  const Case cases[] = {
      {"within the limit", sent.size(), true},
      {"past the limit", sent.size() - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
    std::jthread writer([&] {
      for (std::string_view rest = sent; !rest.empty();) {
        const ssize_t written = ::write(pipe[1], rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      ::close(pipe[1]);
    });
    KeptStream stream(pipe[0], "standard input", c.limit);
    for (int pass = 0; pass < 2; ++pass) {
      std::string read;
      Result<std::size_t> got = read_through(stream, &read);
      if (!c.read_whole) {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, "standard input: larger than " + std::to_string(c.limit) +
                                           " bytes: no table that large fits in the 2 GiB a "
                                           "Jet 4 file can hold");
        break;
      }
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(read, sent) << "pass " << pass;
      ASSERT_TRUE(stream.rewind());
    }
    writer.join();  // it has written all: the limit lies within the last piece
    ::close(pipe[0]);
  }
}

}  // namespace
}  // namespace velkaro::tools
