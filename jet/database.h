// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-only access to a Jet 4 (Access 2000-2003) database: the header and its password, the
// pages decoded, the catalog, and the user tables by name. The whole file is read once; every
// offset, length and page number taken from it is checked, so a damaged file gives an error
// naming what is wrong and where, never a crash. Every error message begins with the file's
// name and never contains the password.
//
// The reader in layers, each using only those below it: bytes.h (the checked reads), pages.h
// (the file's pages, data pages, row pointers), values.h (text and long values), the table's
// structures (column_definition.h, table_definition.h, usage_map.h, row_layout.h), table.h (a
// table's definition, usage map and rows), catalog.h, and this one. Each structure on disk is
// one type that reads and writes it; the writer (writer.h) is built on the same types.

#include <cstddef>
#include <cstdint>
#ifndef VELKARO_BYTES_ONLY
#include <filesystem>
#endif
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "jet/file_copy.h"
#include "jet/pages.h"
#include "jet/table.h"

namespace velkaro::jet {

class Database {
 public:
  // Opens `file` with `password` (ignored when the file has none). Error codes: FileMissing,
  // IsFolder and NotRegularFile (such a file is never opened), FileUnreadable, NotADatabase,
  // UnsupportedVersion, WrongPassword, Damaged. The header is checked before the rest of the
  // file is read.
#ifndef VELKARO_BYTES_ONLY
  static Result<Database> open(const std::filesystem::path& file, std::u16string_view password);
#endif
  // The same over bytes in memory, with the same checks and errors but those of the file
  // system; `label` names them in messages.
  static Result<Database> open_bytes(std::span<const std::uint8_t> bytes,
                                     std::u16string_view password, std::string label);
  // The same over bytes the database takes, and decodes in place rather than in a copy.
  static Result<Database> open_bytes(FileCopy bytes, std::u16string_view password,
                                     std::string label);

  // The name used in messages (the path as given).
  const std::string& label() const noexcept { return file_->label; }
  // The file's length in bytes.
  std::size_t size() const noexcept { return file_->size(); }

  // The user tables, in catalog order.
  const std::vector<std::u16string>& table_names() const noexcept { return table_names_; }

  // A user table by its exact name, its long values checked as `check` says. TableMissing if
  // there is none.
  Result<Table> table(std::u16string_view name,
                      LongValueCheck check = LongValueCheck::AtLoad) const;

 private:
  struct CatalogTable {
    std::u16string name;
    std::uint32_t definition_page;
  };
  static Result<Database> open_pages(std::shared_ptr<PageFile> file, std::u16string_view password);
  // The user tables listed in the catalog (MSysObjects).
  Status read_catalog();

  std::shared_ptr<const PageFile> file_;
  std::vector<CatalogTable> tables_;
  std::vector<std::u16string> table_names_;
};

}  // namespace velkaro::jet
