// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a file opened, its catalog read, every user table loaded and every TEXT and
// MEMO value of every row read. The file's own password is used, so that protected inputs get
// past the header.

#include <cstddef>
#include <cstdint>
#include <span>

#include "jet/format.h"
#include "jet/header.h"
#include "jet/database.h"

namespace {

velkaro::Result<velkaro::jet::Database> open(std::span<const std::uint8_t> bytes) {
  std::u16string password;
  if (bytes.size() >= velkaro::jet::kPageSize) {
    auto header = velkaro::jet::HeaderPage::read(bytes.first(velkaro::jet::kPageSize));
    if (header) password = header->password;
  }
  return velkaro::jet::Database::open_bytes(bytes, password, "fuzz.mdb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto database = open(std::span(data, size));
  if (!database) return 0;
  for (const std::u16string& name : database->table_names()) {
    auto table = database->table(name);
    if (!table) continue;
    std::u16string text;
    for (std::size_t row = 0; row < table->row_count(); ++row) {
      for (const velkaro::jet::ColumnDefinition& column : table->columns()) {
        if (!column.is_text()) continue;
        auto stored = table->stored_size(row, column);
        text.clear();
        auto present = table->append_text(row, column, text);
        // The stored size bounds the text, as the store relies on.
        if (stored && present && *present && **stored < text.size()) __builtin_trap();
      }
    }
  }
  return 0;
}
