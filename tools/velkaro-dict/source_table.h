#pragma once
// The text form of a dictionary table that `velkaro-dict build` reads: a text table in TSV or
// CSV (table_text.h) whose header names the five fields, each once, in any order; UTF-8 unless
// another encoding is named (encoding.h).

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dictionary/jet/writer.h"
#include "tools/velkaro-dict/table_text.h"

namespace velkaro::tools {

struct SourceOptions {
  TextFormat format = TextFormat::Tsv;
  std::string encoding;  // empty: UTF-8
};

// Decodes and parses the bytes of a source file; the rows come out with their cells in the
// order of dictionary::dictionary_table_spec(), each checked to fit its column.
// Errors read "SOURCE:LINE: reason", with `source_name` as SOURCE.
Result<std::vector<std::vector<jet::Cell>>> read_source_table(std::string_view bytes,
                                                              std::string_view source_name,
                                                              const SourceOptions& options);

}  // namespace velkaro::tools
