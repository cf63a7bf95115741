// SPDX-License-Identifier: GPL-3.0-or-later
// The editor module: the workbooks (libzip, expat, libxlsxwriter) and the dialog of a new
// edition, loaded by the program at the first use of the menu 编辑.

#include <memory>

#include "app/dialog_editor_tools.h"

// New editor's tools, owned by the caller; a plain pointer, as a function of C linkage returns.
extern "C" velkaro::app::EditorTools* velkaro_make_editor_tools() {
  return std::make_unique<velkaro::app::DialogEditorTools>().release();
}
