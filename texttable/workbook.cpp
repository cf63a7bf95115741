// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/workbook.h"

#include <algorithm>

namespace velkaro::texttable {

std::optional<WorkbookFormat> workbook_format_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (extension == ".ods") return WorkbookFormat::Ods;
  if (extension == ".xlsx") return WorkbookFormat::Xlsx;
  return std::nullopt;
}

std::string_view workbook_format_name(WorkbookFormat format) noexcept {
  return format == WorkbookFormat::Ods ? "ods" : "xlsx";
}

bool looks_like_zip(std::string_view head) noexcept { return head.starts_with("PK\x03\x04"); }

bool looks_like_ole(std::string_view head) noexcept {
  return head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

std::string column_letters(std::size_t column) {
  std::string letters;
  for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
  }
  return letters;
}

std::string cell_name(std::size_t column, std::size_t row) {
  return column_letters(column) + std::to_string(row);
}

}  // namespace velkaro::texttable
