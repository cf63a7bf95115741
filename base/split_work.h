// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work split into parts that run at once, on threads of their own where the system gives them.
// Standard C++, and the processors the process may run on where the system tells them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"

namespace velkaro {

// The processors this process may run on (its CPU affinity), at least one.
std::size_t usable_processors();

// Into how many parts `total` units of work go: one for each `min_per_part` units, at most
// `max_parts` and as many as there are usable processors, at least one.
inline std::size_t part_count(std::size_t total, std::size_t min_per_part, std::size_t max_parts) {
  return std::clamp<std::size_t>(total / min_per_part, 1, std::min(max_parts, usable_processors()));
}

// What a part asks while it runs: whether a part before it has failed. Its own result then no
// longer counts, and it may stop at once.
class PartsProgress {
 public:
  bool earlier_failed(std::size_t part) const noexcept {
    return first_failed_.load(std::memory_order_relaxed) < part;
  }
  void failed(std::size_t part) noexcept {
    std::size_t first = first_failed_.load(std::memory_order_relaxed);
    while (part < first && !first_failed_.compare_exchange_weak(first, part)) {
    }
  }

 private:
  std::atomic<std::size_t> first_failed_{std::numeric_limits<std::size_t>::max()};
};

// Runs `work(part, progress)`, which returns a Status, for every part from 0 to parts - 1: part 0
// on the calling thread, the others on threads of their own, or after part 0 on the calling
// thread when no more threads can be had. Returns when all have ended: the error of the first
// part in order that failed, as one thread going through the parts would meet it. A part after
// a failed one may stop early (progress.earlier_failed); a part before it runs on, as it may
// fail earlier still. An exception in a part (no memory) is thrown again here, on the calling
// thread, once every part has ended.
template <class Work>
Status run_parts(std::size_t parts, const Work& work) {
  PartsProgress progress;
  std::vector<std::optional<Error>> errors(parts);
  std::vector<std::exception_ptr> exceptions(parts);
  const auto run = [&](std::size_t part) noexcept {
    try {
      if (Status done = work(part, static_cast<const PartsProgress&>(progress)); !done) {
        errors[part] = std::move(done).error();
        progress.failed(part);
      }
    } catch (...) {
      exceptions[part] = std::current_exception();
      progress.failed(part);
    }
  };
  std::size_t started = 1;
  {
    std::vector<std::jthread> others;
    others.reserve(parts > 0 ? parts - 1 : 0);
    try {
      for (; started < parts; ++started) others.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No more threads (a limit on processes, or on the memory for a stack).
    }
    if (parts > 0) run(0);
    for (std::size_t part = started; part < parts; ++part) run(part);
  }
  for (std::size_t part = 0; part < parts; ++part) {
    if (exceptions[part]) std::rethrow_exception(exceptions[part]);
    if (errors[part]) return std::move(*errors[part]);
  }
  return Done{};
}

}  // namespace velkaro
