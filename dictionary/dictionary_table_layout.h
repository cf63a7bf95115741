// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Table 表1 as the tools write it: the writer's description of its five fields. The read path
// (dictionary_table.h) needs none of this.

#include "jet/writer.h"
#include "dictionary/store.h"

namespace velkaro::dictionary {

// How a field is written: 字形 and 拼音 as TEXT, the three notes as MEMO.
jet::ColumnType column_type(Field field) noexcept;

// Table 表1 with the five fields in their usual order (kAllFields), as `velkaro-dict build` writes
// it.
jet::TableLayout dictionary_table_layout();

}  // namespace velkaro::dictionary
