// SPDX-License-Identifier: GPL-3.0-or-later
#include "editions/build.h"

#include <utility>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"

namespace velkaro::editions {

namespace {
// Rows read between two calls of the progress callback.
constexpr std::size_t kProgressStep = 4096;
}  // namespace

Status build_edition(tools::ByteSource& bytes, const std::string& source_name,
                     const BuildOptions& options, const std::filesystem::path& output) {
  // The writer reads the table twice: to check it and its size, then to write it.
  const jet::RowSource rows = [&](const jet::AddRow& add) -> Status {
    if (Status rewound = bytes.rewind(); !rewound) return rewound;
    auto table = tools::SourceTableReader::open(bytes, source_name, options.source);
    if (!table) return std::move(table).error();
    for (std::size_t count = 0;; ++count) {
      if (options.progress && count % kProgressStep == 0) options.progress(count);
      Result<bool> row = table->next();
      if (!row) return std::move(row).error();
      if (!*row) {
        if (count > 0 || options.allow_empty) return Done{};
        std::string message =
            source_name + ": no rows, only the header: the dictionary would be empty";
        if (!options.empty_advice.empty()) message += " (" + options.empty_advice + ")";
        return Error{ErrorCode::InvalidInput, message};
      }
      if (Status added = add(table->row()); !added) return added;
    }
  };
  jet::WriteOptions write;
  write.password = options.password;
  return jet::stream_database_file(output, dictionary::dictionary_table_layout(), rows, write);
}

}  // namespace velkaro::editions
