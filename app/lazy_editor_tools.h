// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's tools, loaded from the editor module at the first use of the menu 编辑: the
// workbook libraries and the dialog of a new edition are not loaded until then.

#include "app/editor_tools.h"
#include "app/modules.h"

namespace velkaro::app {

class LazyEditorTools final : public EditorTools {
 public:
  LazyEditorTools();

  // Both fail (ModuleUnusable) with the loader's reason when the editor module cannot be loaded.
  Status export_workbook(QWidget* parent, const std::filesystem::path& dictionary,
                         const std::u16string& password, const std::filesystem::path& target,
                         texttable::WorkbookFormat format) override;
  Result<bool> take_edited_table(QWidget* parent, const std::filesystem::path& source,
                                 const std::filesystem::path& in_use,
                                 const std::u16string& password,
                                 const std::filesystem::path& own_dictionary) override;

 private:
  LoadedAtFirstUse<EditorTools> tools_;
};

}  // namespace velkaro::app
