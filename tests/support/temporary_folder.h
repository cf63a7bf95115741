// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of a test's own: made afresh under $TMPDIR (else /tmp) by mkdtemp, so that no other
// run, of this user or another, can hold its name, and removed with all it holds at the end.

#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace velkaro::testing {

class TemporaryFolder {
 public:
  // "velkaro-LABEL-XXXXXX", the label's characters other than letters, digits, - and _ as _.
  explicit TemporaryFolder(std::string_view label) {
    std::string name = "velkaro-";
    for (const char c : label) {
      name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    }
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velkaro::testing
