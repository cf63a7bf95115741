// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three lookups that fill the main window. Each scans every row of the store in table
// order and reads and changes the window only through WindowOperations.

#include "dictionary/store.h"
#include "lookup/window_operations.h"

namespace velkaro::lookup {

// Text1 → the notes of its character in Text3–Text5 and its readings in List2.
void glyph_lookup(dictionary::Store& store, WindowOperations& window);

// Text2 → every character with that reading, whatever the letter case, in List1.
void reading_lookup(dictionary::Store& store, WindowOperations& window);

// The selected item of List1 → its readings in List2 and its notes in Text3–Text5.
void select_candidate(dictionary::Store& store, WindowOperations& window);

}  // namespace velkaro::lookup
