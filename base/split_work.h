// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work split into pieces that run at once, on threads of their own where the system gives them.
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

// Into how many pieces `total` units of work go: one for each `min_per_piece` units, at most
// `max_pieces` and as many as there are usable processors, at least one.
inline std::size_t piece_count(std::size_t total, std::size_t min_per_piece,
                               std::size_t max_pieces) {
  return std::clamp<std::size_t>(total / min_per_piece, 1,
                                 std::min(max_pieces, usable_processors()));
}

// What a piece asks while it runs: whether a piece before it has failed. Its own result then no
// longer counts, and it may stop at once.
class PiecesProgress {
 public:
  bool earlier_failed(std::size_t piece) const noexcept {
    return first_failed_.load(std::memory_order_relaxed) < piece;
  }
  void failed(std::size_t piece) noexcept {
    std::size_t first = first_failed_.load(std::memory_order_relaxed);
    while (piece < first && !first_failed_.compare_exchange_weak(first, piece)) {
    }
  }

 private:
  std::atomic<std::size_t> first_failed_{std::numeric_limits<std::size_t>::max()};
};

// Runs `work(piece, progress)`, which returns a Status, for every piece from 0 to pieces - 1:
// piece 0 on the calling thread, the others on threads of their own, or after piece 0 on the
// calling thread when no more threads can be had. Returns when all have ended: the error of the
// first piece in order that failed, as one thread going through the pieces would meet it. A piece
// after a failed one may stop early (progress.earlier_failed); a piece before it runs on, as it
// may fail earlier still. An exception in a piece (no memory) is thrown again here, on the calling
// thread, once every piece has ended.
template <class Work>
Status run_pieces(std::size_t pieces, const Work& work) {
  PiecesProgress progress;
  std::vector<std::optional<Error>> errors(pieces);
  std::vector<std::exception_ptr> exceptions(pieces);
  const auto run = [&](std::size_t piece) noexcept {
    try {
      if (Status done = work(piece, static_cast<const PiecesProgress&>(progress)); !done) {
        errors[piece] = std::move(done).error();
        progress.failed(piece);
      }
    } catch (...) {
      exceptions[piece] = std::current_exception();
      progress.failed(piece);
    }
  };
  std::size_t started = 1;
  {
    std::vector<std::jthread> others;
    others.reserve(pieces > 0 ? pieces - 1 : 0);
    try {
      for (; started < pieces; ++started) others.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No more threads (a limit on processes, or on the memory for a stack).
    }
    if (pieces > 0) run(0);
    for (std::size_t piece = started; piece < pieces; ++piece) run(piece);
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    if (exceptions[piece]) std::rethrow_exception(exceptions[piece]);
    if (errors[piece]) return std::move(*errors[piece]);
  }
  return Done{};
}

}  // namespace velkaro
