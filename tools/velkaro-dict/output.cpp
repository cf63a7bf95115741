#include "tools/velkaro-dict/output.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace velkaro::tools {

Status output_status(std::ostream& out) {
  if (out.good()) return Done{};
  // The failed write(2) left its reason in errno.
  const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
  return Error{ErrorCode::WriteFailed, "cannot write to standard output: " + reason};
}

Status finish_output(std::ostream& out) {
  out.flush();
  return output_status(out);
}

}  // namespace velkaro::tools
