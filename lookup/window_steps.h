#pragma once
// Writing a note of the current row into its details box, shared by the glyph lookup and the
// candidate selection.

#include "dictionary/field_value.h"
#include "window_operations.h"

namespace velkaro::lookup {

// Sets `box` to the note, reads the box back and sets it to the display form of what it holds.
// `note` must be a text (callers test it first).
inline void show_note(WindowOperations& window, TextBox box, dictionary::FieldValue note) {
  window.set_text(box, note.text());
  window.set_text(box, dictionary::display_form(window.text(box)));
}

// show_note for a note that passes the non-empty test; any other note leaves the box alone.
inline void show_note_if_non_empty(WindowOperations& window, TextBox box,
                                   dictionary::FieldValue note) {
  if (dictionary::is_non_empty(note)) show_note(window, box, note);
}

}  // namespace velkaro::lookup
