// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command's database password: --password TEXT, or --password-file FILE, whose first line
// (without its line ending) is the password, so that it need not show in the process list or
// the shell's history.

#include <CLI/CLI.hpp>
#include <string>

#include "base/result.h"

namespace velkaro::tools {

class PasswordOption {
 public:
  // Adds --NAME TEXT and --NAME-file FILE to `command`; they exclude each other.
  void add_to(CLI::App& command, const std::string& name, const std::string& help);

  // Whether either option was given (an empty --NAME= counts).
  bool given() const;
  // The password: the text, the file's first line, or "" when neither was given. Errors name
  // the option and, for the file, the file.
  Result<std::u16string> value() const;

 private:
  std::string name_;
  std::string text_;
  std::string file_;
  CLI::Option* text_option_ = nullptr;
  CLI::Option* file_option_ = nullptr;
};

}  // namespace velkaro::tools
