// SPDX-License-Identifier: GPL-3.0-or-later
// run_pieces: errors as values, the first in part order; the parts after a failed one stopped; an
// exception carried to the calling thread; every part run where no thread can be had; and only
// the processors the process may run on counted.
#include "base/split_work.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace velkaro {
namespace {

// Long enough that only a part never told to stop reaches it.
constexpr auto kHangLimit = std::chrono::seconds(60);

Error part_error(std::size_t part) {
  return Error{ErrorCode::Damaged, "part " + std::to_string(part)};
}

TEST(RunPieces, TheFirstFailureInPartOrderIsReturnedAndLaterPartsStop) {
  constexpr std::size_t kParts = 6;
  struct Case {
    const char* name;
    std::set<std::size_t> failing;
  };
  const Case cases[] = {
      {"none", {}},
      {"the last", {5}},
      {"a later one", {3}},
      {"two", {4, 1}},
      {"the first and the last", {0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::atomic<bool>> told_to_stop(kParts);
    const Status done = run_pieces(kParts, [&](std::size_t part, const PiecesProgress& progress) {
      if (c.failing.contains(part)) return Status(part_error(part));
      if (c.failing.empty() || part < *c.failing.begin()) return Status(Done{});
      // After a failed part: runs until it is told to stop.
      const auto limit = std::chrono::steady_clock::now() + kHangLimit;
      while (!progress.earlier_failed(part) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
      }
      told_to_stop[part] = progress.earlier_failed(part);
      return Status(Done{});
    });
    if (c.failing.empty()) {
      EXPECT_TRUE(done);
      continue;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, "part " + std::to_string(*c.failing.begin()));
    for (std::size_t part = *c.failing.begin() + 1; part < kParts; ++part) {
      if (!c.failing.contains(part)) {
        EXPECT_TRUE(told_to_stop[part]) << "part " << part;
      }
    }
  }
}

// An exception on a thread of its own (no memory) would end the process there; it is thrown
// again on the calling thread, once every part has ended.
TEST(RunPieces, AnExceptionInAPartIsThrownOnTheCallingThread) {
  std::atomic<int> ended = 0;
  EXPECT_THROW(
      {
        const Status done = run_pieces(4, [&](std::size_t part, const PiecesProgress&) -> Status {
          ++ended;
          if (part == 2) throw std::bad_alloc();
          return Done{};
        });
        static_cast<void>(done);
      },
      std::bad_alloc);
  EXPECT_EQ(ended, 4);
}

// In a child process: the limit on processes (as `ulimit -u` sets) at none, then four parts.
// Exits 0 when all ran on the calling thread. Root is not held to the limit: it gives up root.
[[noreturn]] void run_parts_without_threads() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(4);
  try {
    std::thread([] {}).join();
    std::_Exit(5);  // the limit did not hold
  } catch (const std::system_error&) {
  }
  std::vector<std::thread::id> ran_on(4);
  const Status done = run_pieces(ran_on.size(), [&](std::size_t part, const PiecesProgress&) {
    ran_on[part] = std::this_thread::get_id();
    return Status(Done{});
  });
  for (const std::thread::id id : ran_on) {
    if (id != std::this_thread::get_id()) std::_Exit(6);
  }
  std::_Exit(done ? 0 : 7);
}

// In a child process: the count of all processors allowed, then of one, as `taskset -c 0`
// leaves. Exits 0 when each is as allowed.
[[noreturn]] void count_allowed_processors() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) std::_Exit(3);
  if (usable_processors() != static_cast<std::size_t>(CPU_COUNT(&allowed))) std::_Exit(4);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(5);
  std::_Exit(usable_processors() == 1 && piece_count(1'000'000, 1, 8) == 1 ? 0 : 6);
}

// Where no thread can be had, every part runs on the calling thread, one after another.
TEST(RunPieces, WithoutThreadsEveryPartRunsOnTheCallingThread) {
  EXPECT_EXIT(run_parts_without_threads(), ::testing::ExitedWithCode(0), "");
}

TEST(RunPieces, OnlyTheProcessorsTheProcessMayRunOnCount) {
  EXPECT_EXIT(count_allowed_processors(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velkaro
