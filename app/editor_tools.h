// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's work behind the menu 编辑 (app/edit_menu.h): a dictionary written as a workbook,
// and an edited table built, shown and taken as a new edition. The program loads it from the
// editor module at its first use (LazyEditorTools), so that the workbook libraries cost nothing
// at start; DialogEditorTools is the work itself.

#include <QWidget>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "texttable/workbook.h"

namespace velkaro::app {

class EditorTools {
 public:
  virtual ~EditorTools() = default;

  // Writes the dictionary `dictionary`, opened with `password`, as a workbook of `format` at
  // `target`, off the window's thread with a sign of progress over `parent`.
  virtual Status export_workbook(QWidget* parent, const std::filesystem::path& dictionary,
                                 const std::u16string& password,
                                 const std::filesystem::path& target,
                                 texttable::WorkbookFormat format) = 0;
  // The dialog 使用编辑后的表 for `source` over `parent`, compared with `in_use`: whether the
  // editor took it (it is then `own_dictionary`) or not (cancelled, or it did not build).
  virtual Result<bool> take_edited_table(QWidget* parent, const std::filesystem::path& source,
                                         const std::filesystem::path& in_use,
                                         const std::u16string& password,
                                         const std::filesystem::path& own_dictionary) = 0;
};

}  // namespace velkaro::app
