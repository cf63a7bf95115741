#pragma once
// Standard output of velkaro-dict's results, checked: a failed write (a full disk, a closed
// pipe, /dev/full) becomes an Error, "cannot write to standard output: <reason>", instead of a
// cut output and a status of success. Commands write to a std::ostream and ask at the end of
// each row or line, and once more after the last.

#include <ostream>

#include "dictionary/result.h"

namespace velkaro::tools {

// An Error once any write to `out` has failed.
Status output_status(std::ostream& out);

// Flushes `out`, then as output_status.
Status finish_output(std::ostream& out);

}  // namespace velkaro::tools
