// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of its own for each command test, with writer-made dictionaries and text files in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::tools {

// The names in `folder`, sorted; none when it does not exist.
inline std::vector<std::filesystem::path> names_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ScratchFolder {
 public:
  // A new, empty folder (testing::TemporaryFolder) named after the running test; removed at the
  // end.
  ScratchFolder() : folder_(label_of_running_test()) {}

  const std::filesystem::path& folder() const { return folder_.path(); }
  std::string path(const std::string& name) const { return (folder() / name).string(); }

  // Table `table` with `rows`, written by our writer; its path.
  std::string database(const std::string& name, const jet::TableLayout& table,
                       const std::vector<std::vector<jet::Cell>>& rows,
                       std::u16string password = u"") const {
    jet::WriteOptions options;
    options.password = std::move(password);
    const Status written = jet::write_database_file(path(name), table, rows, options);
    EXPECT_TRUE(written) << (written ? "" : written.error().message);
    return path(name);
  }
  // A dictionary: table 表1 with the five fields in their usual order.
  std::string dictionary(const std::string& name, const std::vector<std::vector<jet::Cell>>& rows,
                         std::u16string password = u"") const {
    return database(name, dictionary::dictionary_table_layout(), rows, std::move(password));
  }

  std::string file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  static std::string label_of_running_test() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "-" + test->name();
  }

  testing::TemporaryFolder folder_;
};

}  // namespace velkaro::tools
