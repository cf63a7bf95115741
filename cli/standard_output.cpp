// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace velkaro::tools {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

Status StandardOutput::end_line() {
  pending_ += '\n';
  return checked();
}

Status StandardOutput::checked() {
  if (failure_ || pending_.size() >= kBlockSize) return write_pending();
  return Done{};
}

Status StandardOutput::finish(Status command) {
  Status printed = write_pending();
  return command ? printed : command;
}

// Written straight to the descriptor, so that nothing stays buffered to be written again later.
Status StandardOutput::write_pending() {
  if (failure_) return *failure_;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      failure_ = Error{ErrorCode::WriteFailed,
                       std::string("cannot write to standard output: ") + std::strerror(errno)};
      pending_.clear();
      return *failure_;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  pending_.clear();
  return Done{};
}

}  // namespace velkaro::tools
