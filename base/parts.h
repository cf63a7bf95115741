// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work split into parts that run at once, on threads of their own. Standard C++.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace velkaro {

// Into how many parts `total` units of work go: one for each `min_per_part` units, at most
// `max_parts` and as many as there are processors, at least one.
inline std::size_t part_count(std::size_t total, std::size_t min_per_part, std::size_t max_parts) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(total / min_per_part, 1, std::min(max_parts, processors));
}

// Runs work(part) for every part from 0 to parts - 1 at once: part 0 on the calling thread, the
// others on threads of their own. Returns when all have ended.
template <class Work>
void run_parts(std::size_t parts, const Work& work) {
  std::vector<std::jthread> others;
  others.reserve(parts > 0 ? parts - 1 : 0);
  for (std::size_t part = 1; part < parts; ++part) others.emplace_back(work, part);
  if (parts > 0) work(std::size_t{0});
}

}  // namespace velkaro
