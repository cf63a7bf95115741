// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict's standard output is checked: a full device, a closed standard output and a pipe
// without a reader each end every command that prints with a message and exit status 1 (2 for
// verify and diff).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/support/temporary_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

class StandardOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TemporaryFolder>("standard-output");
    directory_ = folder_->path();
    const jet::TableLayout table = dictionary::dictionary_table_layout();
    ASSERT_TRUE(jet::write_database_file(file("small.mdb"), table,
                                         {{u"天", u"形#音", u"tian1", u"例", u"典"}}, {}));
    // Another edition of small.mdb, with a problem that verify reports.
    ASSERT_TRUE(jet::write_database_file(file("other.mdb"), table,
                                         {{u"天", u"", u"tian1", u"例", u"典"}}, {}));
    // More JSON than one block of output (1 MiB).
    const std::vector<jet::Cell> row = {u"中", std::u16string(3000, u'x'), u"zhong1", u"", u""};
    ASSERT_TRUE(jet::write_database_file(file("large.mdb"), table,
                                         std::vector<std::vector<jet::Cell>>(500, row), {}));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::string file(const std::string& name) { return (directory_ / name).string(); }
  static inline std::unique_ptr<testing::TemporaryFolder> folder_;
  static inline std::filesystem::path directory_;
};

// Where standard output goes: the descriptor to give the program (-1: none, closed).
struct Target {
  const char* name;
  std::function<int()> open;
  bool ignore_sigpipe;
  int error_number;  // the write's failure, as the message names it
};

// A command that prints, and its exit status when the printing fails: 1, or 2 for verify and
// diff, whose 1 means that they found something.
struct Printing {
  const char* name;
  std::vector<std::string> arguments;
  int exit_status;
};

TEST_F(StandardOutputTest, AFailedWriteEndsTheCommandWithAMessage) {
  const std::vector<Printing> commands = {
      {"export of less than a block", {"export", file("small.mdb")}, 1},
      {"export of several blocks", {"export", file("large.mdb")}, 1},
      {"export of a table", {"export", file("small.mdb"), "--table", "表1"}, 1},
      {"export to TSV", {"export", file("small.mdb"), "--format", "tsv"}, 1},
      {"export to CSV", {"export", file("small.mdb"), "--format", "csv"}, 1},
      {"lookup", {"lookup", file("small.mdb"), "--glyph", "天"}, 1},
      {"verify's summary", {"verify", file("small.mdb")}, 2},
      {"verify's problems as JSON Lines", {"verify", file("other.mdb"), "--format", "jsonl"}, 2},
      {"diff of two editions", {"diff", file("small.mdb"), file("other.mdb")}, 2},
      {"diff's summary alone", {"diff", file("small.mdb"), file("small.mdb")}, 2},
      {"help", {"export", "--help"}, 1},
      {"version", {"--version"}, 1},
  };
  const auto pipe_without_reader = [] {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return -1;
    ::close(ends[0]);
    return ends[1];
  };
  const std::vector<Target> targets = {
      {"a full device", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, false, ENOSPC},
      {"closed", [] { return -1; }, false, EBADF},
      {"a pipe without a reader, SIGPIPE ignored", pipe_without_reader, true, EPIPE},
  };
  for (const Target& target : targets) {
    for (const Printing& command : commands) {
      SCOPED_TRACE(std::string(command.name) + " to " + target.name);
      const int output = target.open();
      ASSERT_TRUE(output >= 0 || target.error_number == EBADF) << std::strerror(errno);
      StartedVelkaroDict started(command.arguments, output, target.ignore_sigpipe);
      if (output >= 0) ::close(output);
      const StartedVelkaroDict::Ending ending = started.wait();
      EXPECT_EQ(ending.exit_status, command.exit_status);
      EXPECT_EQ(ending.errors, std::string("velkaro-dict: cannot write to standard output: ") +
                                   std::strerror(target.error_number) + "\n");
    }
  }
}

// The usual end of a program whose reader has gone, as in `velkaro-dict export … | head`:
// SIGPIPE, at its default action, ends it without a message; never exit status 0.
TEST_F(StandardOutputTest, APipeWithoutAReaderEndsItBySigpipe) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
  ::close(ends[0]);
  StartedVelkaroDict started({"export", file("large.mdb")}, ends[1]);
  ::close(ends[1]);
  const StartedVelkaroDict::Ending ending = started.wait();
  EXPECT_EQ(ending.signal, SIGPIPE);
  EXPECT_EQ(ending.errors, "");
}

}  // namespace
}  // namespace velkaro::tools
