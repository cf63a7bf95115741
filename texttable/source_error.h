// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a fault in a text table names its place. Rows are numbered as a spreadsheet numbers them
// (the header is row 1); a row that holds a line break in a cell spans several lines, so the
// line is named too where it differs from the row's number.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace velkaro::tools {

// "SOURCE: row R: reason", or "SOURCE: row R (line L): reason" when the fault is on line L.
inline Error row_error(std::string_view source, std::size_t row, std::size_t line,
                       std::string_view reason) {
  std::string message(source);
  message += ": row ";
  message += std::to_string(row);
  if (line != row) message += " (line " + std::to_string(line) + ")";
  message += ": ";
  message += reason;
  return Error{ErrorCode::InvalidInput, std::move(message)};
}

// "SOURCE: line L: reason", for a fault found before the text is split into rows.
inline Error line_error(std::string_view source, std::size_t line, std::string_view reason) {
  std::string message(source);
  message += ": line ";
  message += std::to_string(line);
  message += ": ";
  message += reason;
  return Error{ErrorCode::InvalidInput, std::move(message)};
}

}  // namespace velkaro::tools
