// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/edit_menu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

#include "app/main_window.h"
#include "dictionary/store.h"

namespace velkaro::app {

namespace {

QString path_text(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

std::filesystem::path local_path(const QString& file) {
  return std::filesystem::path(file.toStdString());
}

}  // namespace

EditMenu::EditMenu(MainWindow& window, EditorTools& tools, std::filesystem::path dictionary_file,
                   std::u16string password, std::filesystem::path own_dictionary)
    : QObject(&window),
      window_(window),
      tools_(tools),
      dictionary_file_(std::move(dictionary_file)),
      password_(std::move(password)),
      own_dictionary_(std::move(own_dictionary)) {}

void EditMenu::connect_menu(QAction* export_for_editing, QAction* use_edited_table) {
  connect(export_for_editing, &QAction::triggered, this, &EditMenu::export_for_editing);
  connect(use_edited_table, &QAction::triggered, this, &EditMenu::use_edited_table);
  use_edited_table->setEnabled(!own_dictionary_.empty());
}

void EditMenu::export_for_editing() {
  QString filter;
  const QString xlsx = QStringLiteral("Excel 工作簿 (*.xlsx)");
  const QString ods = QStringLiteral("OpenDocument 电子表格 (*.ods)");
  QString file = QFileDialog::getSaveFileName(
      &window_, QStringLiteral("导出以便编辑：保存为"), QDir::home().filePath(QStringLiteral("字库.xlsx")),
      xlsx + QStringLiteral(";;") + ods, &filter);
  if (file.isEmpty()) return;
  QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("ods")) {
    suffix = filter == ods ? QStringLiteral("ods") : QStringLiteral("xlsx");
    file += QLatin1Char('.') + suffix;
  }
  const Status written = export_to(local_path(file), suffix == QStringLiteral("ods")
                                                         ? texttable::WorkbookFormat::Ods
                                                         : texttable::WorkbookFormat::Xlsx);
  if (!written) {
    QMessageBox::warning(&window_, QStringLiteral("导出以便编辑"),
                         QStringLiteral("未能导出：\n") +
                             QString::fromStdString(written.error().message));
  }
}

Status EditMenu::export_to(const std::filesystem::path& target, texttable::WorkbookFormat format) {
  return tools_.export_workbook(&window_, dictionary_file_, password_, target, format);
}

void EditMenu::use_edited_table() {
  const QString file = QFileDialog::getOpenFileName(
      &window_, QStringLiteral("选择编辑后的表"), QDir::homePath(),
      QStringLiteral("工作簿或文本表 (*.xlsx *.ods *.csv *.tsv *.txt);;所有文件 (*)"));
  if (file.isEmpty()) return;
  use_table(local_path(file));
}

bool EditMenu::use_table(const std::filesystem::path& source) {
  const Result<bool> taken =
      tools_.take_edited_table(&window_, source, dictionary_file_, password_, own_dictionary_);
  if (!taken) {
    QMessageBox::warning(&window_, QStringLiteral("使用编辑后的表"),
                         QStringLiteral("未能打开编辑后的表：\n") +
                             QString::fromStdString(taken.error().message));
    return false;
  }
  if (!*taken) return false;
  dictionary_file_ = own_dictionary_;
  Result<dictionary::Store> store = dictionary::Store::open_file(dictionary_file_, password_);
  if (!store) {
    QMessageBox::critical(&window_, QStringLiteral("使用编辑后的表"),
                          QStringLiteral("新版本已放在 %1，但未能打开：\n%2")
                              .arg(path_text(dictionary_file_),
                                   QString::fromStdString(store.error().message)));
    return false;
  }
  window_.use_store(std::move(*store));
  return true;
}

}  // namespace velkaro::app
