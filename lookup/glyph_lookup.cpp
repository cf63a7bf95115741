// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "lookup/lookups.h"
#include "lookup/window_steps.h"

namespace velkaro::lookup {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Row;

void glyph_lookup(dictionary::Store& store, WindowOperations& window) {
  // Text1 cannot change while the scan runs, so it is read once.
  const std::u16string glyph = window.text(TextBox::Text1);
  if (glyph.empty()) {
    window.prompt(u"请输入一个汉字");
    return;
  }

  clear_for_lookup(window, TextBox::Text2);

  for (store.move_first(); !store.at_end(); store.move_next()) {
    const Row row = *store.current();
    const FieldValue row_glyph = row.read(Field::Glyph);
    const FieldValue notes = row.read(Field::Notes);
    if (!dictionary::equals(glyph, row_glyph) || !dictionary::is_non_empty(notes)) continue;

    show_note(window, TextBox::Text3, notes);
    // A Null reading is listed as "", so the character still counts as found.
    window.append(ListBox::List2, row.read(Field::Reading).to_u16string());
    show_note_if_non_empty(window, TextBox::Text4, row.read(Field::Examples));
    show_note_if_non_empty(window, TextBox::Text5, row.read(Field::Sources));
  }

  if (window.count(ListBox::List2) == 0) window.prompt(u"未收录此汉字");
}

}  // namespace velkaro::lookup
