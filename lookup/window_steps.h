// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steps on the window that the lookups share.

#include "dictionary/field_value.h"
#include "lookup/window_operations.h"

namespace velkaro::lookup {

// The clearing step of the glyph and reading lookups: the other input box, then Text3, Text4 and
// Text5 set to "", then List1 and List2 emptied.
inline void clear_for_lookup(WindowOperations& window, TextBox other_input) {
  window.set_text(other_input, u"");
  window.set_text(TextBox::Text3, u"");
  window.set_text(TextBox::Text4, u"");
  window.set_text(TextBox::Text5, u"");
  window.clear(ListBox::List1);
  window.clear(ListBox::List2);
}

// Sets `box` to the note, reads the box back and sets it to the display form of what it holds.
// `note` must be a text (callers test it first).
inline void show_note(WindowOperations& window, TextBox box, dictionary::FieldValue note) {
  window.set_text(box, note.to_u16string());
  window.set_text(box, dictionary::display_form(window.text(box)));
}

// show_note for a note that passes the non-empty test; any other note leaves the box alone.
inline void show_note_if_non_empty(WindowOperations& window, TextBox box,
                                   dictionary::FieldValue note) {
  if (dictionary::is_non_empty(note)) show_note(window, box, note);
}

}  // namespace velkaro::lookup
