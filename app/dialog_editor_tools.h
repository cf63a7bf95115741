// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's work itself: the workbook written by editions/, the dialog EditionDialog.

#include "app/editor_tools.h"

namespace velkaro::app {

class DialogEditorTools final : public EditorTools {
 public:
  Status export_workbook(QWidget* parent, const std::filesystem::path& dictionary,
                         const std::u16string& password, const std::filesystem::path& target,
                         texttable::WorkbookFormat format) override;
  Result<bool> take_edited_table(QWidget* parent, const std::filesystem::path& source,
                                 const std::filesystem::path& in_use,
                                 const std::u16string& password,
                                 const std::filesystem::path& own_dictionary) override;
};

}  // namespace velkaro::app
