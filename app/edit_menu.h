// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu 编辑, for the dictionary's editors: 导出以便编辑… writes the dictionary in use as a
// workbook where the editor chooses; 使用编辑后的表… takes an edited workbook or text table back
// as a new edition, which the window then uses. The work itself is the editor's tools
// (app/editor_tools.h).

#include <QObject>
#include <filesystem>
#include <string>

#include "app/editor_tools.h"
#include "base/result.h"
#include "texttable/workbook.h"

class QAction;
class QWidget;

namespace velkaro::app {

class MainWindow;

class EditMenu final : public QObject {
 public:
  // `dictionary_file` is the dictionary the window uses, opened with `password`; a new edition
  // becomes `own_dictionary` (the user's place, program_files/places.h; empty when the user has
  // none, and then 使用编辑后的表… is disabled). `tools` do the work and outlive the menu.
  EditMenu(MainWindow& window, EditorTools& tools, std::filesystem::path dictionary_file,
           std::u16string password, std::filesystem::path own_dictionary);

  void connect_menu(QAction* export_for_editing, QAction* use_edited_table);

  // 导出以便编辑…: asks where, then writes the workbook there.
  void export_for_editing();
  // Writes the dictionary in use as a workbook of `format` at `target`, off the window's thread
  // with a sign of progress.
  Status export_to(const std::filesystem::path& target, texttable::WorkbookFormat format);
  // 使用编辑后的表…: asks for the table, then shows the dialog.
  void use_edited_table();
  // The dialog for `source`; on 使用新版本 the window reopens the user's dictionary, the new
  // edition. False when the editor cancelled or the table did not build.
  bool use_table(const std::filesystem::path& source);

  const std::filesystem::path& dictionary_file() const noexcept { return dictionary_file_; }

 private:
  MainWindow& window_;
  EditorTools& tools_;
  std::filesystem::path dictionary_file_;
  std::u16string password_;
  std::filesystem::path own_dictionary_;
};

}  // namespace velkaro::app
