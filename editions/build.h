// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A new edition of the dictionary built from a source table (texttable/source_table.h):
// what `velkaro-dict build` and the program's editor's dialog both do.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "texttable/byte_source.h"
#include "texttable/source_table.h"

namespace velkaro::editions {

struct BuildOptions {
  tools::SourceOptions source;
  bool allow_empty = false;     // a table without rows is refused otherwise
  std::string empty_advice;     // how to build one anyway, said when it is refused
  std::u16string password;      // of the new file; empty: none
  // Told the number of rows read so far, now and then, on the building thread.
  std::function<void(std::size_t rows)> progress;
};

// Writes the rows of the table in `bytes` as a dictionary file at `output`. `bytes` is read
// twice: checked first, with nothing written, then written. Errors name `source_name` and the
// row; on failure nothing is left at `output` (an existing file stays as it was).
Status build_edition(tools::ByteSource& bytes, const std::string& source_name,
                     const BuildOptions& options, const std::filesystem::path& output);

}  // namespace velkaro::editions
