// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalog (MSysObjects): a table whose rows name the database's objects. An entry is read
// from a row of it, and written as one; the writer's catalog has only the columns every reader
// needs.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "jet/bytes.h"
#include "jet/row_layout.h"
#include "jet/table.h"
#include "jet/table_definition.h"

namespace velkaro::jet {

struct CatalogEntry {
  std::uint32_t id = 0;  // for a table, its definition page in the low three bytes
  std::uint32_t parent_id = 0;
  std::u16string name;   // read for user tables only
  std::uint16_t type = 0;   // kCatalogType*
  std::uint32_t flags = 0;  // kCatalogFlag*

  // The page that defines the table this entry names.
  std::uint32_t definition_page() const noexcept { return id & 0x00FF'FFFF; }
  bool is_table() const noexcept { return type == kCatalogTypeTable; }
  bool is_user_table() const noexcept {
    return is_table() && (flags & (kCatalogFlagSystem | kCatalogFlagSystemOther)) == 0;
  }

  // The columns of a catalog that an entry is read from.
  class Columns {
   public:
    // Damaged when `catalog` lacks one of them.
    static Result<Columns> of(const Table& catalog);

   private:
    friend struct CatalogEntry;
    Columns() = default;
    const ColumnDefinition* id_ = nullptr;
    const ColumnDefinition* name_ = nullptr;
    const ColumnDefinition* type_ = nullptr;
    const ColumnDefinition* flags_ = nullptr;
  };

  // The entry in `row`; nullopt for a row without an Id or a Type.
  static Result<std::optional<CatalogEntry>> read(const TableRow& row, const Columns& columns);

  // The definition of the writer's catalog: Id, ParentId, Name, Type, DateCreate, DateUpdate,
  // Flags, LvProp.
  static TableDefinition written_definition();
  // The row of this entry in a catalog of written_definition() (`row` made for it), both dates
  // `date`.
  const Bytes& write(const TableDefinition& catalog, RowLayout::Writer& row, double date) const;
};

}  // namespace velkaro::jet
