// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "lookup/lookups.h"
#include "lookup/window_steps.h"

namespace velkaro::lookup {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Row;

// Scans the store once for rows whose reading matches Text2 and lists their characters, repeating
// one that several rows carry. Empty input returns before the window is cleared.
void reading_lookup(dictionary::Store& store, WindowOperations& window) {
  const std::u16string reading = window.text(TextBox::Text2);
  if (reading.empty()) {
    window.prompt(u"请输入拼音");
    return;
  }
  // Folded once here, since the key is the same for every row.
  const std::u16string key = dictionary::upper_cased(reading);

  clear_for_lookup(window, TextBox::Text1);

  for (store.move_first(); !store.at_end(); store.move_next()) {
    const Row row = *store.current();
    if (!dictionary::equals_upper_cased(key, row.read(Field::Reading))) continue;
    // A Null character would be a candidate that leads nowhere: it is left out.
    const FieldValue glyph = row.read(Field::Glyph);
    if (!glyph.is_null()) window.append(ListBox::List1, glyph.to_u16string());
  }

  // Counts listed items, not matches: rows with only Null characters also end here.
  if (window.count(ListBox::List1) == 0) window.prompt(u"无此读音");
}

}  // namespace velkaro::lookup
