// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lazy_editor_tools.h"

namespace velkaro::app {

LazyEditorTools::LazyEditorTools() : tools_(VELKARO_EDITOR_MODULE, "velkaro_make_editor_tools") {}

Status LazyEditorTools::export_workbook(QWidget* parent, const std::filesystem::path& dictionary,
                                        const std::u16string& password,
                                        const std::filesystem::path& target,
                                        texttable::WorkbookFormat format) {
  Result<EditorTools*> tools = tools_.get();
  if (!tools) return std::move(tools).error();
  return (*tools)->export_workbook(parent, dictionary, password, target, format);
}

Result<bool> LazyEditorTools::take_edited_table(QWidget* parent,
                                                const std::filesystem::path& source,
                                                const std::filesystem::path& in_use,
                                                const std::u16string& password,
                                                const std::filesystem::path& own_dictionary) {
  Result<EditorTools*> tools = tools_.get();
  if (!tools) return std::move(tools).error();
  return (*tools)->take_edited_table(parent, source, in_use, password, own_dictionary);
}

}  // namespace velkaro::app
