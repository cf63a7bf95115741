// SPDX-License-Identifier: GPL-3.0-or-later
// ReplacingFile: the target changes only on commit, and no temporary file outlives a failure,
// a dropped file, a signal or the file-size limit.
#include "base/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder temporary_{"replacing_file_test"};

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // Whether the folder's file system makes unnamed files (O_TMPFILE), which leave no name.
  bool makes_unnamed_files() const {
    const int file = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) return false;
    ::close(file);
    return true;
  }
  static std::string content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const fs::path folder_ = temporary_.path();
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(ReplacingFileTest, ChunksReplaceTheTargetOnlyOnCommit) {
  const fs::path target = folder_ / "out.mdb";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms(0640));

  auto out = ReplacingFile::create(target);
  ASSERT_TRUE(out) << out.error().message;
  // Positioned writes, the later part first.
  ASSERT_TRUE(out->write_at(4, bytes_of("bytes")));
  ASSERT_TRUE(out->write_at(0, bytes_of("new ")));
  // Before the commit: the old file as it was, and beside it no name at all (an unnamed file)
  // or one short temporary name.
  EXPECT_EQ(content(target), "old");
  const std::vector<std::string> pending = names();
  if (makes_unnamed_files()) {
    EXPECT_EQ(pending, std::vector<std::string>{"out.mdb"});
  } else {
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(pending[0].starts_with(".velkaro-")) << pending[0];
    EXPECT_EQ(pending[0].size(), 17u);
  }

  ASSERT_TRUE(out->commit());
  EXPECT_EQ(content(target), "new bytes");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  EXPECT_EQ(names(), std::vector<std::string>{"out.mdb"});
}

TEST_F(ReplacingFileTest, DroppedWithoutCommitLeavesTheFolderAsItWas) {
  std::ofstream(folder_ / "kept.mdb") << "old";
  for (const char* name : {"kept.mdb", "new.mdb"}) {
    SCOPED_TRACE(name);
    {
      auto out = ReplacingFile::create(folder_ / name);
      ASSERT_TRUE(out) << out.error().message;
      ASSERT_TRUE(out->write_at(0, bytes_of("unfinished")));
      ReplacingFile moved = std::move(*out);  // the moved-to object owns the temporary file
    }
    EXPECT_EQ(names(), std::vector<std::string>{"kept.mdb"});
    EXPECT_EQ(content(folder_ / "kept.mdb"), "old");
  }
}

// In a child process: a replacing file with bytes written, then the signal. A named temporary
// file is removed by the handler, and the signal, with its default action, ends the process;
// SIGKILL, which no handler sees, leaves nothing where the file is unnamed, and at worst a
// left-over that the next replacing file in the folder removes.
TEST_F(ReplacingFileTest, NoTemporaryFileOutlivesASignal) {
  const fs::path target = folder_ / "out.mdb";
  std::ofstream(target) << "old";
  const std::vector<int> handled = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                    SIGUSR1, SIGUSR2, SIGALRM};
  std::vector<int> signals = handled;
  signals.push_back(SIGKILL);
  for (const int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    std::array<int, 2> ready{};
    ASSERT_EQ(::pipe(ready.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (const int number : handled) ::signal(number, SIG_DFL);
      auto out = ReplacingFile::create(target);
      if (!out || !out->write_at(0, bytes_of("unfinished"))) ::_exit(2);
      if (::write(ready[1], "x", 1) != 1) ::_exit(2);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (started) ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child could not write; exit status " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    if (signal_number != SIGKILL || makes_unnamed_files()) {
      EXPECT_EQ(names(), std::vector<std::string>{"out.mdb"});
    }
    { auto next = ReplacingFile::create(target); }
    EXPECT_EQ(names(), std::vector<std::string>{"out.mdb"});
    EXPECT_EQ(content(target), "old");
  }
}

// What a killed write left goes with the next replacing file in the folder: an unlocked file of
// this user whose name has the temporary files' shape and whose mark (an extended attribute) is
// the random part of that name. Every other file stays: a running write's (locked), a user's
// ".velkaro-" files, a name of that shape unmarked or marked for another name, another user's.
TEST_F(ReplacingFileTest, OnlyWhatIsProvablyAKilledWritesLeftOverIsRemoved) {
  struct Case {
    const char* name;
    std::optional<std::string> mark;
    bool locked = false;
    bool another_users = false;
    bool removed = false;
  };
  const Case cases[] = {
      {".velkaro-partial-abcdefgh12345678", "abcdefgh12345678", false, false, true},
      {".velkaro-partial-live000000000000", "live000000000000", true},
      {".velkaro-partial-nomark0000000000", std::nullopt},
      {".velkaro-partial-other00000000000", "abcdefgh12345678"},
      {".velkaro-partial-UPPER00000000000", "UPPER00000000000"},
      {".velkaro-settings", std::nullopt},
      {".velkaro-2026.mdb", std::nullopt},
      {".velkaro-abcd1234", std::nullopt},
      {".velkaro-partial-theirs0000000000", "theirs0000000000", false, true},
  };
  std::vector<int> held;
  std::vector<std::string> kept = {"out.mdb"};
  for (const Case& c : cases) {
    const fs::path file = folder_ / c.name;
    std::ofstream(file) << "part";
    if (c.mark && ::setxattr(file.c_str(), "user.velkaro.partial", c.mark->data(),
                             c.mark->size(), 0) != 0) {
      GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    }
    if (c.another_users && (::geteuid() != 0 || ::chown(file.c_str(), 65534, 65534) != 0)) {
      fs::remove(file);  // only root can give a file away
      continue;
    }
    if (c.locked) {
      held.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
    }
    if (!c.removed) kept.push_back(c.name);
  }
  auto out = ReplacingFile::create(folder_ / "out.mdb");
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_TRUE(out->write_at(0, bytes_of("new")));
  ASSERT_TRUE(out->commit());
  for (const int file : held) ::close(file);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
  // The file put in place carries no mark.
  std::array<char, 32> mark{};
  EXPECT_LT(::getxattr((folder_ / "out.mdb").c_str(), "user.velkaro.partial", mark.data(),
                       mark.size()),
            0);
}

// Past the file-size limit (ulimit -f) a write fails with "File too large" instead of SIGXFSZ
// ending the process, and the target stays as it was.
TEST_F(ReplacingFileTest, AWritePastTheFileSizeLimitFailsAsFileTooLarge) {
  const fs::path target = folder_ / "out.mdb";
  std::ofstream(target) << "old";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    auto out = ReplacingFile::create(target);
    if (!out) ::_exit(3);
    const std::vector<std::uint8_t> bytes(8192, 'x');
    const Status written = out->write_at(0, bytes);
    ::_exit(!written && written.error().message.ends_with(std::strerror(EFBIG)) ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"out.mdb"});
  EXPECT_EQ(content(target), "old");
}

}  // namespace
}  // namespace velkaro
