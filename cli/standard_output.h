// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What velkaro-dict prints on standard output. Every command prints through a StandardOutput, so
// that every write is checked: the first failure (a full disk, a closed standard output, a
// broken pipe) stops the writing, and from then on every call returns it.

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velkaro::tools {

class StandardOutput {
 public:
  // The text to print next: append to it, then call end_line(), checked() or finish().
  std::string& text() { return pending_; }
  StandardOutput& operator<<(std::string_view text) {
    pending_ += text;
    return *this;
  }
  StandardOutput& operator<<(char c) {
    pending_ += c;
    return *this;
  }
  template <std::integral Number>
  StandardOutput& operator<<(Number number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    pending_.append(digits, end);
    return *this;
  }
  // Ends a line (a row, say); the text is written out once a block has gathered.
  Status end_line();
  // After the text of a row: writes out a block once one has gathered; the first failure to
  // print, if there was one.
  Status checked();
  // Writes out what is left; call it once, at the end of the command, also when the command
  // failed, so that what came before the failure is printed. Gives the command's failure, if
  // `command` is one, else the failure to print.
  Status finish(Status command = Done{});

 private:
  Status write_pending();

  std::string pending_;
  std::optional<Error> failure_;  // "cannot write to standard output: reason"
};

}  // namespace velkaro::tools
