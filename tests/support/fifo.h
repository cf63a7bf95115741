// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FIFOs in a test: making one, and running code that must not wait for a writer of one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace velkaro::testing {

// Runs `action`, which may try to read the FIFO `fifo`. False when it had not returned after a
// few seconds: it was then freed by a writer that opened the FIFO, so the test goes on.
inline bool returns_without_a_writer(const std::filesystem::path& fifo,
                                     const std::function<void()>& action) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  bool freed = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (returned.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
    // A reader blocked in open() goes on once a writer opens the FIFO too.
    freed = true;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  });
  action();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  return !freed;
}

// Makes a FIFO at `path`; fails the test when it cannot.
inline void make_fifo(const std::filesystem::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path << ": " << std::strerror(errno);
}

}  // namespace velkaro::testing
