#pragma once
// The text form of a dictionary table that `velkaro-dict build` reads: UTF-8, one row a line,
// cells separated by a tab, a header line naming the five fields in any order, "\N" for Null,
// an empty cell for the empty text, and the escapes \\ \t \n \r.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dictionary/jet/writer.h"

namespace velkaro::tools {

// Parses `text`; the rows come out with their cells in the order of
// dictionary::dictionary_table_spec().
// Errors read "SOURCE:LINE: reason", with `source_name` as SOURCE.
Result<std::vector<std::vector<jet::Cell>>> parse_source_table(std::string_view text,
                                                               std::string_view source_name);

}  // namespace velkaro::tools
