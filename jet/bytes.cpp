// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/bytes.h"

namespace velkaro::jet {

Error ReadPastEnd::error() const {
  return Error{ErrorCode::Damaged, "a read of " + std::to_string(count) + " bytes at " +
                                       std::to_string(at) + " passes the end of its " +
                                       std::to_string(size) + " bytes"};
}

}  // namespace velkaro::jet
