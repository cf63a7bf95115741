// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/database.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "jet/bytes.h"
#include "jet/catalog.h"
#ifndef VELKARO_BYTES_ONLY
#include "base/regular_file.h"
#endif
#include "jet/file_copy.h"
#include "jet/format.h"
#include "jet/header.h"
#include "jet/rc4.h"

namespace velkaro::jet {

namespace {

// One byte short of kMaxPageCount whole pages, so the longest file that is also a whole number of
// pages has kMaxPageCount - 1 of them.
constexpr std::size_t kMaxFileSize = std::size_t{kMaxPageCount} * kPageSize - 1;

// What FileCopy::read says of a file larger than kMaxFileSize.
Error too_large(const std::string& label) {
  return Error{ErrorCode::Damaged, label + ": damaged: larger than the " +
                                       std::to_string(kMaxFileSize) + " bytes a database can hold"};
}

// The header page's fields, from the file's first bytes; messages begin with `label`.
Result<HeaderPage> read_header(std::span<const std::uint8_t> start, const std::string& label) {
  Result<HeaderPage> header = HeaderPage::read(start.first(std::min(start.size(), kPageSize)));
  if (header) return header;
  const Error& error = header.error();
  switch (error.code) {
    case ErrorCode::NotADatabase:
      return Error{error.code, label + ": not a Jet database (" + error.message + ")"};
    case ErrorCode::UnsupportedVersion:
      return Error{error.code, label + ": unsupported version (" + error.message + ")"};
    default:
      return Error{error.code, label + ": damaged: " + error.message};
  }
}

// Checks the file's length and the password against the header, then decodes the pages that
// the header's key encodes, in place; sets the page count.
Status decode_pages(PageFile& file, const HeaderPage& header, std::u16string_view password) {
  if (file.size() % kPageSize != 0) {
    return damaged(file, "its length of " + std::to_string(file.size()) +
                             " bytes is not a whole number of 4096-byte pages (truncated?)");
  }
  if (!header.password.empty() && header.password != password) {
    // A password nobody set, decoded with a damaged date's mask, is damage, not a wrong password.
    if (!header.password_padded) {
      return damaged(file,
                     "the password field in the header (page 0) does not decode: it or "
                     "the creation date that masks it is damaged");
    }
    return Error{ErrorCode::WrongPassword,
                 file.label + (password.empty() ? ": the database has a password and none was given"
                                                : ": wrong database password")};
  }
  file.page_count = static_cast<std::uint32_t>(file.size() / kPageSize);
  if (header.database_key != 0) {
    const std::span<std::uint8_t> pages = file.bytes.writable();
    for (std::uint32_t number = 1; number < file.page_count; ++number) {
      rc4_xor(le_bytes(header.database_key ^ number),
              pages.subspan(std::size_t{number} * kPageSize, kPageSize));
    }
  }
  return Done{};
}

}  // namespace

#ifndef VELKARO_BYTES_ONLY
Result<Database> Database::open(const std::filesystem::path& file, std::u16string_view password) {
  Result<RegularFile> input = RegularFile::open(file);
  if (!input) return std::move(input).error();
  // The header first: a large file that is no database costs one page, not a read of it all.
  Result<std::vector<std::uint8_t>> start = input->read_start(kPageSize);
  if (!start) return std::move(start).error();
  if (Result<HeaderPage> header = read_header(*start, file.string()); !header) {
    return std::move(header).error();
  }
  Result<FileCopy> bytes = FileCopy::read(*input, kMaxFileSize);
  if (!bytes) return std::move(bytes).error();
  return open_pages(std::make_shared<PageFile>(PageFile{std::move(*bytes), 0, file.string()}),
                    password);
}

#endif

Result<Database> Database::open_bytes(std::span<const std::uint8_t> bytes,
                                      std::u16string_view password, std::string label) {
  if (bytes.size() > kMaxFileSize) return too_large(label);
  Result<FileCopy> copy = FileCopy::copy_of(bytes, label);
  if (!copy) return std::move(copy).error();
  return open_bytes(*std::move(copy), password, std::move(label));
}

Result<Database> Database::open_bytes(FileCopy bytes, std::u16string_view password,
                                      std::string label) {
  if (bytes.bytes().size() > kMaxFileSize) return too_large(label);
  return open_pages(std::make_shared<PageFile>(PageFile{std::move(bytes), 0, std::move(label)}),
                    password);
}

Result<Database> Database::open_pages(std::shared_ptr<PageFile> file,
                                      std::u16string_view password) {
  Result<HeaderPage> header = read_header(file->bytes.bytes(), file->label);
  if (!header) return std::move(header).error();
  if (Status decoded = decode_pages(*file, *header, password); !decoded) {
    return std::move(decoded).error();
  }
  Database database;
  database.file_ = std::move(file);
  if (Status read = database.read_catalog(); !read) return std::move(read).error();
  return database;
}

Status Database::read_catalog() {
  Result<Table> catalog = Table::load(file_, std::u16string(kCatalogName), kCatalogDefinitionPage);
  if (!catalog) return std::move(catalog).error();
  Result<CatalogEntry::Columns> columns = CatalogEntry::Columns::of(*catalog);
  if (!columns) return std::move(columns).error();
  std::vector<std::uint32_t> definition_pages;  // of every table in the catalog
  for (std::size_t row = 0; row < catalog->row_count(); ++row) {
    Result<TableRow> values = catalog->row(row);
    if (!values) return std::move(values).error();
    Result<std::optional<CatalogEntry>> entry = CatalogEntry::read(*values, *columns);
    if (!entry) return std::move(entry).error();
    if (!*entry) continue;
    if ((*entry)->is_table()) definition_pages.push_back((*entry)->definition_page());
    if (!(*entry)->is_user_table()) continue;
    tables_.push_back({(*entry)->name, (*entry)->definition_page()});
    table_names_.push_back(std::move((*entry)->name));
  }
  // Each table, system tables too, has a definition page of its own: a damaged Id could
  // otherwise make one table read as another.
  std::sort(definition_pages.begin(), definition_pages.end());
  const auto twice = std::adjacent_find(definition_pages.begin(), definition_pages.end());
  if (twice != definition_pages.end()) {
    return damaged(*file_,
                   "the catalog lists two tables defined on page " + std::to_string(*twice));
  }
  return Done{};
}

Result<Table> Database::table(std::u16string_view name, LongValueCheck check) const {
  const CatalogTable* found = nullptr;
  for (const CatalogTable& entry : tables_) {
    if (entry.name != name) continue;
    if (found) return damaged(*file_, "the catalog lists table " + to_utf8(name) + " twice");
    found = &entry;
  }
  if (!found) {
    return Error{ErrorCode::TableMissing, file_->label + ": has no table " + to_utf8(name)};
  }
  return Table::load(file_, found->name, found->definition_page, check);
}

}  // namespace velkaro::jet
