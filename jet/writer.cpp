// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/utf8.h"
#include "jet/bytes.h"
#include "jet/format.h"
#include "jet/catalog.h"
#include "jet/header.h"
#include "jet/pages.h"
#include "jet/row_layout.h"
#include "jet/table_definition.h"
#include "jet/usage_map.h"
#include "jet/values.h"
#include "base/replacing_file.h"

// Page plan of a new file:
//   0 header, 1 global usage map, 2 catalog definition, 3 usage maps of both tables,
//   4 catalog rows, 5 user table definition, then the user table's data pages and long-value
//   pages as they fill, and last the bitmap pages of a reference usage map when the table's
//   data pages reach beyond what an inline map covers.

namespace velkaro::jet {

namespace {

constexpr std::uint32_t kMapPage = 3;
constexpr std::uint32_t kCatalogDataPage = 4;
constexpr std::uint32_t kTableDefinitionPage = 5;
constexpr std::uint32_t kFirstAllocatedPage = 6;

// Rows of the usage-map page (kMapPage).
constexpr std::uint8_t kCatalogOwnedMapRow = 0;
constexpr std::uint8_t kCatalogFreeMapRow = 1;
constexpr std::uint8_t kTableOwnedMapRow = 2;
constexpr std::uint8_t kTableFreeMapRow = 3;

// Catalog object ids.
constexpr std::uint32_t kTablesContainerId = 0x0F000001;
constexpr std::uint32_t kTablesContainerParentId = 0x0F000000;

// ---- pages ----------------------------------------------------------------------------------

// Where the finished pages go, each once, in no particular order.
using PageOut = std::function<Status(std::uint32_t number, std::span<const std::uint8_t> page)>;

// Hands out page numbers in order, up to the 2 GiB that a file can hold.
class PageNumbers {
 public:
  std::uint32_t count() const { return count_; }

  Result<std::uint32_t> allocate() {
    if (count_ >= kMaxPageCount) {
      return Error{ErrorCode::InvalidInput,
                   "the database would grow beyond the 2 GiB that a Jet 4 file can hold"};
    }
    return count_++;
  }

 private:
  std::uint32_t count_ = kFirstAllocatedPage;
};

// Places rows on a run of pages with one owner, opening a new page when the current one is full
// and handing the full one to `out`.
class PageFiller {
 public:
  PageFiller(PageNumbers& numbers, const PageOut& out, std::uint32_t owner)
      : numbers_(numbers), out_(out), owner_(owner) {}

  Result<std::uint32_t> add(std::span<const std::uint8_t> row) {
    if (!current_ || !current_->fits(row.size())) {
      if (Status flushed = flush(); !flushed) return std::move(flushed).error();
      auto page = numbers_.allocate();
      if (!page) return std::move(page).error();
      current_.emplace(*page, owner_);
      pages_.push_back(*page);
    }
    return current_->add(row);
  }
  Status flush() {
    if (!current_) return Done{};
    Status written = out_(current_->number(), current_->finish());
    current_.reset();
    return written;
  }
  const std::vector<std::uint32_t>& pages() const { return pages_; }

 private:
  PageNumbers& numbers_;
  const PageOut& out_;
  std::uint32_t owner_;
  std::optional<DataPage::Writer> current_;
  std::vector<std::uint32_t> pages_;
};

// ---- usage maps -----------------------------------------------------------------------------

// A reference map: one bitmap page for each stretch of kBitmapPagePages pages that holds one of
// `pages` (ascending). The bitmap pages are added to the end of the file.
Result<UsageMap> reference_map(std::span<const std::uint32_t> pages, PageNumbers& numbers,
                               const PageOut& out) {
  std::vector<std::uint32_t> bitmap_pages;
  for (std::size_t first = 0; first < pages.size();) {
    const std::size_t slot = pages[first] / kBitmapPagePages;
    auto allocated = numbers.allocate();
    if (!allocated) return std::move(allocated).error();
    bitmap_pages.resize(slot + 1, 0);
    bitmap_pages[slot] = *allocated;
    if (Status written = out(*allocated, UsageMap::bitmap_page(slot, pages)); !written) {
      return std::move(written).error();
    }
    while (first < pages.size() && pages[first] / kBitmapPagePages == slot) ++first;
  }
  return UsageMap::referring_to(std::move(bitmap_pages));
}

// ---- validation -----------------------------------------------------------------------------

bool starts_with_byte_order_mark(std::u16string_view text) {
  return !text.empty() && text.front() == kByteOrderMark;
}

char16_t ascii_lower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

std::u16string ascii_lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered) unit = ascii_lower(unit);
  return lowered;
}

Status check_name(std::u16string_view name, std::string_view what) {
  if (name.empty()) return Error{ErrorCode::InvalidInput, std::string(what) + " name is empty"};
  if (name.size() > kMaxNameLength) {
    return Error{ErrorCode::InvalidInput, std::string(what) + " name " + to_utf8(name) + " has " +
                                              std::to_string(name.size()) +
                                              " characters; at most " +
                                              std::to_string(kMaxNameLength) + " are allowed"};
  }
  if (starts_with_byte_order_mark(name)) {
    return Error{ErrorCode::InvalidInput,
                 std::string(what) + " name starts with U+FEFF, which cannot be stored"};
  }
  return Done{};
}

Status check_table(const TableLayout& table) {
  if (Status name = check_name(table.name, "the table"); !name) return name;
  if (table.columns.empty() || table.columns.size() > kMaxColumns) {
    return Error{ErrorCode::InvalidInput, "a table has 1 to " + std::to_string(kMaxColumns) +
                                              " columns, not " +
                                              std::to_string(table.columns.size())};
  }
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (Status name = check_name(table.columns[i].name, "a column"); !name) return name;
    for (std::size_t j = 0; j < i; ++j) {
      if (ascii_lowered(table.columns[i].name) == ascii_lowered(table.columns[j].name)) {
        return Error{ErrorCode::InvalidInput,
                     "column name " + to_utf8(table.columns[i].name) + " appears twice"};
      }
    }
  }
  return Done{};
}

Status check_options(const WriteOptions& options) {
  if (options.password.size() > kMaxPasswordLength) {
    return Error{ErrorCode::InvalidInput,
                 "the database password has " + std::to_string(options.password.size()) +
                     " characters; at most " + std::to_string(kMaxPasswordLength) +
                     " are allowed"};
  }
  if (options.password.find(u'\0') != std::u16string::npos) {
    return Error{ErrorCode::InvalidInput, "the database password contains the character U+0000"};
  }
  // The password mask comes from the whole days of the date, so it must be at least one day.
  if (!(options.creation_date >= 1.0 && options.creation_date <= kLastDay)) {
    return Error{ErrorCode::InvalidInput,
                 "the creation date must lie between 1899-12-31 and 9999-12-31"};
  }
  return Done{};
}

// `row` counted from 1.
std::string cell_position(std::uint64_t row, const ColumnLayout& column) {
  return "row " + std::to_string(row) + ", column " + to_utf8(column.name) + ": ";
}

// ---- the system catalog ---------------------------------------------------------------------

Status write_catalog(const PageOut& out, const TableLayout& table, double date) {
  TableDefinition definition = CatalogEntry::written_definition();
  definition.row_count = 3;
  definition.owned_map = row_pointer(kMapPage, kCatalogOwnedMapRow);
  definition.free_map = row_pointer(kMapPage, kCatalogFreeMapRow);
  auto page = definition.write();
  if (!page) return std::move(page).error();
  if (Status written = out(kCatalogDefinitionPage, *page); !written) return written;

  RowLayout::Writer row(definition.columns.size(), definition.fixed_size(),
                        definition.variable_columns);
  DataPage::Writer rows(kCatalogDataPage, kCatalogDefinitionPage);
  const std::array<CatalogEntry, 3> entries = {{
      {kTablesContainerId, kTablesContainerParentId, u"Tables", kCatalogTypeContainer,
       kCatalogFlagSystem},
      {kCatalogDefinitionPage, kTablesContainerId, std::u16string(kCatalogName),
       kCatalogTypeTable, kCatalogFlagSystem},
      {kTableDefinitionPage, kTablesContainerId, table.name, kCatalogTypeTable, 0},
  }};
  for (const CatalogEntry& entry : entries) rows.add(entry.write(definition, row, date));
  return out(kCatalogDataPage, rows.finish());
}

Status write_usage_maps(const PageOut& out, PageNumbers& numbers,
                        const std::vector<std::uint32_t>& data_pages) {
  const std::uint32_t catalog_page = kCatalogDataPage;
  Bytes owned;
  if (data_pages.empty() || data_pages.back() < kInlineMapPages) {
    owned = UsageMap::listing(data_pages).write();
  } else {
    auto reference = reference_map(data_pages, numbers, out);
    if (!reference) return std::move(reference).error();
    owned = reference->write();
  }
  const Bytes empty = UsageMap::listing({}).write();
  DataPage::Writer maps(kMapPage, 0);
  maps.add(UsageMap::listing(std::span(&catalog_page, 1)).write());  // kCatalogOwnedMapRow
  maps.add(empty);                                                    // kCatalogFreeMapRow
  maps.add(owned);                                                    // kTableOwnedMapRow
  maps.add(empty);                                                    // kTableFreeMapRow
  if (Status written = out(kMapPage, maps.finish()); !written) return written;

  // The global map marks free pages: those from the end of the file on.
  std::vector<std::uint32_t> free_pages;
  for (std::uint32_t page = numbers.count(); page < kInlineMapPages; ++page) {
    free_pages.push_back(page);
  }
  DataPage::Writer global(kGlobalUsageMapPage, 0);
  global.add(UsageMap::listing(free_pages).write());
  global.add(Bytes(kUsageMapRowSize, 0));
  return out(kGlobalUsageMapPage, global.finish());
}

// ---- the user table -------------------------------------------------------------------------

// The definition of the user table: its columns in order, all of them variable.
TableDefinition table_definition(const TableLayout& table) {
  std::vector<ColumnDefinition> columns;
  for (const ColumnLayout& column : table.columns) {
    ColumnDefinition& placed = columns.emplace_back();
    placed.name = column.name;
    placed.type = column.type == ColumnType::Text ? kColumnTypeText : kColumnTypeMemo;
    placed.extra_flags = kColumnExtraFlagCompressed;
  }
  TableDefinition definition = TableDefinition::of(kTableTypeUser, std::move(columns));
  definition.owned_map = row_pointer(kMapPage, kTableOwnedMapRow);
  definition.free_map = row_pointer(kMapPage, kTableFreeMapRow);
  return definition;
}

// Writes a database as its rows come: each row goes to the data page being filled and its long
// values to the long-value page being filled; a page goes out as soon as it is full. What is
// held: those two pages and the numbers of the table's data pages, for its usage map.
class DatabaseWriter {
 public:
  // Checks the table and the options before anything is written.
  static Result<std::unique_ptr<DatabaseWriter>> start(const TableLayout& table,
                                                       const WriteOptions& options, PageOut out) {
    if (Status valid = check_table(table); !valid) return std::move(valid).error();
    if (Status valid = check_options(options); !valid) return std::move(valid).error();
    TableDefinition definition = table_definition(table);
    if (Result<Bytes> fits = definition.write(); !fits) return std::move(fits).error();
    return std::unique_ptr<DatabaseWriter>(
        new DatabaseWriter(table, options, std::move(definition), std::move(out)));
  }

  Status add_row(std::span<const Cell> cells) {
    const std::size_t column_count = table_.columns.size();
    const std::uint64_t number = row_count_ + 1;
    if (cells.size() != column_count) {
      return Error{ErrorCode::InvalidInput, "row " + std::to_string(number) + " has " +
                                                std::to_string(cells.size()) +
                                                " cells; the table has " +
                                                std::to_string(column_count) + " columns"};
    }
    row_.begin();
    for (std::size_t c = 0; c < column_count; ++c) {
      const ColumnLayout& column = table_.columns[c];
      const Cell& cell = cells[c];
      if (Status fits = check_cell(column, cell); !fits) {
        return Error{ErrorCode::InvalidInput, cell_position(number, column) + fits.error().message};
      }
      Bytes& slot = row_.next_slot();
      if (!cell) continue;
      row_.set_present(c);
      if (column.type == ColumnType::Text) {
        append_stored_text(slot, *cell);
        continue;
      }
      value_.clear();
      append_stored_text(value_, *cell);
      Status memo = append_long_value(slot, value_, inline_memos_, [this](auto row) {
        return long_value_pages_.add(row);
      });
      if (!memo) {
        return row_error(number, std::move(memo).error());
      }
    }
    const Bytes& bytes = row_.finish();
    if (bytes.size() > kMaxRowSize) {
      return Error{ErrorCode::InvalidInput,
                   "row " + std::to_string(number) + " needs " + std::to_string(bytes.size()) +
                       " bytes; a Jet 4 row holds at most " + std::to_string(kMaxRowSize) +
                       " (make long columns MEMO)"};
    }
    auto placed = data_pages_.add(bytes);
    if (!placed) return row_error(number, std::move(placed).error());
    ++row_count_;
    return Done{};
  }

  // Writes the last pages, then the usage maps, the catalog, the table's definition and the
  // header, which need the page and row counts.
  Status finish() {
    if (Status flushed = data_pages_.flush(); !flushed) return flushed;
    if (Status flushed = long_value_pages_.flush(); !flushed) return flushed;
    if (Status maps = write_usage_maps(out_, numbers_, data_pages_.pages()); !maps) return maps;
    if (Status catalog = write_catalog(out_, table_, options_.creation_date); !catalog) {
      return catalog;
    }
    definition_.row_count = static_cast<std::uint32_t>(row_count_);
    Result<Bytes> definition = definition_.write();
    if (!definition) return std::move(definition).error();
    if (Status written = out_(kTableDefinitionPage, *definition); !written) return written;
    const HeaderPage header{0, options_.password, options_.creation_date, kDefaultCodePage};
    return out_(kHeaderPage, header.write());
  }

  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

 private:
  DatabaseWriter(const TableLayout& table, const WriteOptions& options,
                 TableDefinition definition, PageOut out)
      : table_(table),
        options_(options),
        definition_(std::move(definition)),
        out_(std::move(out)),
        row_(definition_.columns.size(), definition_.fixed_size(), definition_.variable_columns),
        inline_memos_(memos_fit_inline(table, row_)),
        data_pages_(numbers_, out_, kTableDefinitionPage),
        long_value_pages_(numbers_, out_, kLongValuePageOwner) {}

  // Short memos are kept in the row unless a row of long values could then outgrow its limit.
  static bool memos_fit_inline(const TableLayout& table, const RowLayout::Writer& row) {
    std::size_t longest_row = row.overhead();
    for (const ColumnLayout& column : table.columns) {
      longest_row += column.type == ColumnType::Text ? 2 * kMaxTextLength
                                                     : kMemoHeaderSize + kMaxInlineMemoLength;
    }
    return longest_row <= kMaxRowSize;
  }

  // A failure to place row `number`: the 2 GiB limit, or the output's.
  static Error row_error(std::uint64_t number, Error error) {
    if (error.code == ErrorCode::InvalidInput) {
      error.message = "row " + std::to_string(number) + ": " + error.message;
    }
    return error;
  }

  const TableLayout& table_;
  const WriteOptions& options_;
  TableDefinition definition_;  // the user table's, its row count set at the end
  PageOut out_;
  PageNumbers numbers_;
  RowLayout::Writer row_;
  bool inline_memos_;
  PageFiller data_pages_;
  PageFiller long_value_pages_;
  Bytes value_;  // the stored form of a memo
  std::uint64_t row_count_ = 0;
};

// Gives the rows of `rows` to `add`.
RowSource rows_in_memory(const std::vector<std::vector<Cell>>& rows) {
  return [&rows](const AddRow& add) -> Status {
    for (const std::vector<Cell>& row : rows) {
      if (Status added = add(row); !added) return added;
    }
    return Done{};
  };
}

// `error` with `prefix` in front when it is the writer's own (InvalidInput); a failure to
// write names the file already.
Error named(const std::string& prefix, Error error) {
  if (error.code == ErrorCode::InvalidInput) error.message = prefix + error.message;
  return error;
}

// Runs `rows` through `writer` and finishes the file. The writer's errors begin with `prefix`;
// those of `rows` pass as they are.
Status write_rows(DatabaseWriter& writer, const RowSource& rows, const std::string& prefix) {
  std::optional<Error> failure;  // the writer's, whatever `rows` makes of it
  const Status given = rows([&](std::span<const Cell> row) -> Status {
    if (failure) return *failure;  // nothing more is written after a failure
    Status added = writer.add_row(row);
    if (!added) failure = named(prefix, added.error());
    return added;
  });
  if (failure) return std::move(*failure);
  if (!given) return given;
  if (Status finished = writer.finish(); !finished) return named(prefix, finished.error());
  return Done{};
}

}  // namespace

Status check_cell(const ColumnLayout& column, const Cell& cell) {
  if (!cell) return Done{};
  if (starts_with_byte_order_mark(*cell)) {
    return Error{ErrorCode::InvalidInput,
                 "the text starts with U+FEFF (a byte-order mark), which a Jet 4 file cannot "
                 "store: its bytes would read back as compressed text"};
  }
  const std::size_t limit =
      column.type == ColumnType::Text ? kMaxTextLength : kMaxLongValueLength / 2;
  if (cell->size() > limit) {
    return Error{ErrorCode::InvalidInput,
                 "a text of " + std::to_string(cell->size()) + " characters; a " +
                     (column.type == ColumnType::Text ? "TEXT" : "MEMO") + " field holds at most " +
                     std::to_string(limit)};
  }
  return Done{};
}

Result<std::vector<std::uint8_t>> write_database(const TableLayout& table,
                                                 const std::vector<std::vector<Cell>>& rows,
                                                 const WriteOptions& options) {
  std::vector<std::uint8_t> file;
  auto writer = DatabaseWriter::start(
      table, options, [&file](std::uint32_t number, std::span<const std::uint8_t> page) {
        const std::size_t at = std::size_t{number} * kPageSize;
        if (file.size() < at + kPageSize) file.resize(at + kPageSize, 0);
        std::memcpy(file.data() + at, page.data(), kPageSize);
        return Status(Done{});
      });
  if (!writer) return std::move(writer).error();
  if (Status written = write_rows(**writer, rows_in_memory(rows), ""); !written) {
    return std::move(written).error();
  }
  return file;
}

Status stream_database_file(const std::filesystem::path& file, const TableLayout& table,
                            const RowSource& rows, const WriteOptions& options) {
  const std::string prefix = file.string() + ": ";
  // The first pass writes nothing: it checks every row and finds the file's size.
  auto check = DatabaseWriter::start(
      table, options, [](std::uint32_t, std::span<const std::uint8_t>) { return Status(Done{}); });
  if (!check) return named(prefix, std::move(check).error());
  // Made before the rows are read, so that an output that will not do is refused at once.
  auto out = ReplacingFile::create(file);
  if (!out) return std::move(out).error();
  if (Status checked = write_rows(**check, rows, prefix); !checked) return checked;

  auto write = DatabaseWriter::start(
      table, options, [&out](std::uint32_t number, std::span<const std::uint8_t> page) {
        return out->write_at(std::uint64_t{number} * kPageSize, page);
      });
  if (!write) return named(prefix, std::move(write).error());
  if (Status written = write_rows(**write, rows, prefix); !written) return written;
  return out->commit();
}

Status write_database_file(const std::filesystem::path& file, const TableLayout& table,
                           const std::vector<std::vector<Cell>>& rows,
                           const WriteOptions& options) {
  return stream_database_file(file, table, rows_in_memory(rows), options);
}

}  // namespace velkaro::jet
