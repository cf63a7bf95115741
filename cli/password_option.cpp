// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_option.h"

#include <algorithm>
#include <fstream>

#include "base/utf8.h"

namespace velkaro::tools {

namespace {

// More than any password a Jet file can hold (20 characters), less than a file read by mistake.
constexpr std::size_t kMaxLineBytes = 1024;

// The first line of `file`, read up to its line feed only, so a pipe (--password-file <(...))
// need not end.
Result<std::string> first_line(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{ErrorCode::FileUnreadable, file + ": cannot open the file"};
  std::string line;
  char c = 0;
  bool ended = false;
  while (in.get(c)) {
    if (c == '\n') {
      ended = true;
      break;
    }
    if (line.size() == kMaxLineBytes) {
      return Error{ErrorCode::InvalidInput, file + ": the first line is longer than " +
                                                std::to_string(kMaxLineBytes) +
                                                " bytes; it should hold only the password"};
    }
    line += c;
  }
  if (in.bad()) return Error{ErrorCode::FileUnreadable, file + ": cannot read the file"};
  if (!ended && line.empty()) {
    return Error{ErrorCode::InvalidInput, file +
                                              ": the file is empty; its first line should "
                                              "hold the password"};
  }
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

}  // namespace

void PasswordOption::add_to(CLI::App& command, const std::string& name, const std::string& help) {
  name_ = name;
  text_option_ = command.add_option("--" + name, text_, help);
  std::string what = name;  // "new-password": the new password
  std::replace(what.begin(), what.end(), '-', ' ');
  file_option_ = command.add_option("--" + name + "-file", file_,
                                    "read the " + what + " from the first line of this file");
  text_option_->excludes(file_option_);
}

bool PasswordOption::given() const { return text_option_->count() + file_option_->count() > 0; }

Result<std::u16string> PasswordOption::value() const {
  std::string text = text_;
  std::string option = "--" + name_;
  if (file_option_->count() > 0) {
    Result<std::string> line = first_line(file_);
    if (!line) return Error{line.error().code, option + "-file: " + line.error().message};
    text = std::move(*line);
    option += "-file " + file_;
  }
  Result<std::u16string> password = from_utf8(text);
  if (!password) return Error{ErrorCode::InvalidInput, option + ": " + password.error().message};
  return password;
}

}  // namespace velkaro::tools
