// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a fault in a text table names its place: "SOURCE:LINE: reason".

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace velkaro::tools {

inline Error source_error(std::string_view source, std::size_t line, std::string_view reason) {
  std::string message(source);
  message += ':';
  message += std::to_string(line);
  message += ": ";
  message += reason;
  return Error{ErrorCode::InvalidInput, std::move(message)};
}

}  // namespace velkaro::tools
