// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "lookup/lookups.h"
#include "lookup/window_steps.h"

namespace velkaro::lookup {

using dictionary::Field;
using dictionary::Row;

void select_candidate(dictionary::Store& store, WindowOperations& window) {
  window.clear(ListBox::List2);
  window.set_text(TextBox::Text3, u"");
  window.set_text(TextBox::Text4, u"");
  window.set_text(TextBox::Text5, u"");

  // The selection cannot change while the scan runs, so it is read once; "" when none.
  const std::u16string selected = window.selected_text(ListBox::List1);
  for (store.move_first(); !store.at_end(); store.move_next()) {
    const Row row = *store.current();
    if (!dictionary::equals(selected, row.read(Field::Glyph))) continue;

    // A Null reading is listed as "", like in the glyph lookup.
    window.append(ListBox::List2, row.read(Field::Reading).to_u16string());
    show_note_if_non_empty(window, TextBox::Text3, row.read(Field::Notes));
    show_note_if_non_empty(window, TextBox::Text4, row.read(Field::Examples));
    show_note_if_non_empty(window, TextBox::Text5, row.read(Field::Sources));
  }
}

}  // namespace velkaro::lookup
