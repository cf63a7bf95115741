// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a database by its path: what the name leads to is looked at before anything is read,
// so that a FIFO, a device or a socket never blocks the open, and a large file that is no
// database is refused by its first page.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "jet/file_copy.h"
#include "tests/jet/reader_fixture.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::jet {
namespace {

namespace fs = std::filesystem;

// A new, empty folder `name` in this run's own temporary folder.
fs::path test_folder(const std::string& name) {
  static const velkaro::testing::TemporaryFolder run("reader_file_test");
  const fs::path folder = run.path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Database::open on a thread of its own; nullopt when it has not returned within 10 s, so that
// an open that blocks fails the test instead of hanging it (the thread is left behind).
std::optional<Result<Database>> open_in_time(const fs::path& path) {
  auto task = std::make_shared<std::packaged_task<Result<Database>()>>(
      [path] { return Database::open(path, u""); });
  std::future<Result<Database>> opened = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return opened.get();
}

const TableLayout kTable{u"表1", {{u"text", ColumnType::Text}}};

TEST(ReaderFile, OnlyARegularFileIsOpenedAndNothingBlocks) {
  const fs::path folder = test_folder("kinds");
  save(folder / "good.mdb", testing::make_file(kTable, {{u"on disk"}}));
  ASSERT_EQ(::mkfifo((folder / "fifo.mdb").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.mdb");
  fs::create_symlink(folder / "fifo.mdb", folder / "link-to-fifo.mdb");
  fs::create_symlink(folder / "none.mdb", folder / "dangling.mdb");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder / "socket.mdb").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A device like /dev/null, where the test may make one (as root).
  const bool device = ::mknod((folder / "device.mdb").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

  struct Case {
    const char* name;
    ErrorCode code;
    const char* says;
  };
  const Case cases[] = {
      {"fifo.mdb", ErrorCode::NotRegularFile, ": is a FIFO (named pipe), not a regular file"},
      {"link-to-fifo.mdb", ErrorCode::NotRegularFile, ": is a FIFO (named pipe), not a regular file"},
      {"folder.mdb", ErrorCode::IsFolder, ": is a folder, not a regular file"},
      {"socket.mdb", ErrorCode::NotRegularFile, ": is a socket, not a regular file"},
      {"device.mdb", ErrorCode::NotRegularFile, ": is a character device, not a regular file"},
      {"none.mdb", ErrorCode::FileMissing, ": no such file"},
      {"dangling.mdb", ErrorCode::FileMissing, ": no such file"},
  };
  for (const Case& c : cases) {
    if (std::string_view(c.name) == "device.mdb" && !device) continue;
    const fs::path path = folder / c.name;
    std::optional<Result<Database>> opened = open_in_time(path);
    ASSERT_TRUE(opened) << c.name << ": the open blocked";
    ASSERT_FALSE(*opened) << c.name;
    EXPECT_EQ(opened->error().code, c.code) << c.name << ": " << opened->error().message;
    EXPECT_EQ(opened->error().message, path.string() + c.says);
  }
  ::close(listening);

  std::optional<Result<Database>> good = open_in_time(folder / "good.mdb");
  ASSERT_TRUE(good && *good) << (good ? good->error().message : "blocked");
  EXPECT_EQ((*good)->label(), (folder / "good.mdb").string());
  fs::remove_all(folder);
}

long peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Files of almost and of just over 2 GiB, sparse, so that they take no disk space: the first
// page decides, or the length, before the file is read whole.
TEST(ReaderFile, ALargeFileIsJudgedBeforeItIsRead) {
  const fs::path folder = test_folder("large");
  const std::uintmax_t largest = std::uintmax_t{kMaxPageCount - 1} * kPageSize;
  const fs::path zeros = folder / "zeros.mdb";
  std::ofstream(zeros, std::ios::binary).close();
  fs::resize_file(zeros, largest);
  const fs::path too_long = folder / "too-long.mdb";
  const auto file = testing::make_file(kTable, {{u"x"}});
  save(too_long, std::vector<std::uint8_t>(file.begin(), file.begin() + kPageSize));
  fs::resize_file(too_long, std::uintmax_t{kMaxPageCount} * kPageSize);

  const long peak_before = peak_resident_kib();
  Result<Database> not_jet = Database::open(zeros, u"");
  ASSERT_FALSE(not_jet);
  EXPECT_EQ(not_jet.error().code, ErrorCode::NotADatabase) << not_jet.error().message;
  EXPECT_EQ(not_jet.error().message.rfind(zeros.string() + ": not a Jet database (", 0), 0u);
  Result<Database> large = Database::open(too_long, u"");
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().code, ErrorCode::Damaged) << large.error().message;
  EXPECT_NE(large.error().message.find(": damaged: larger than"), std::string::npos);
  // Neither was read whole (that would have made the process's peak about 2 GiB larger).
  EXPECT_LT(peak_resident_kib() - peak_before, 256 * 1024);
  fs::remove_all(folder);
}

// A file of 64 MiB, read in parts at once, whose reads fail past an offset (an I/O error in a
// later piece of the file, as a failing disk gives): the first failure in file order is
// returned, and the part after the failed one stops before its end instead of reading on.
TEST(ReaderFile, AReadErrorInALaterPieceIsReportedAndTheRestStops) {
  constexpr std::size_t kSize = std::size_t{64} << 20;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Failure {
    std::size_t from;  // reads that reach past this offset fail
    const char* message;
  };
  struct Case {
    const char* name;
    std::vector<Failure> failures;
    const char* reported;
  };
  const Case cases[] = {
      {"one", {{40 * kMiB, "at 40 MiB"}}, "at 40 MiB"},
      {"two, in two parts", {{40 * kMiB, "at 40 MiB"}, {20 * kMiB, "at 20 MiB"}},
       "at 20 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> failed = false;
    std::atomic<std::size_t> read_of_the_last_quarter = 0;  // bytes
    std::size_t failing_from = kSize;
    for (const Failure& failure : c.failures) failing_from = std::min(failing_from, failure.from);
    const ReadAt read_at = [&](std::uint64_t offset, std::span<std::uint8_t> into)
        -> Result<std::size_t> {
      const std::uint64_t end = offset + into.size();
      for (const Failure& failure : c.failures) {
        if (offset <= failure.from && failure.from < end) {
          failed = true;
          return Error{ErrorCode::FileUnreadable, failure.message};
        }
      }
      if (offset >= kSize / 4 * 3) {
        // Read only once a part before has failed, so that its part has all of itself to read.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!failed && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        read_of_the_last_quarter += into.size();
      }
      std::fill(into.begin(), into.end(), std::uint8_t{1});
      return into.size();
    };
    std::vector<std::uint8_t> into(kSize);
    Result<std::size_t> read = read_in_pieces(read_at, into);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.reported);
    EXPECT_LT(read_of_the_last_quarter, kSize / 4) << "the last part read on to its end";
    // What came before the first failure was read.
    EXPECT_EQ(into[failing_from - 1], 1);
  }
}

}  // namespace
}  // namespace velkaro::jet
