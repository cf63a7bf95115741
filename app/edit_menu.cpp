// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/edit_menu.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <functional>
#include <utility>

#include "app/edition_dialog.h"
#include "app/main_window.h"
#include "dictionary/store.h"
#include "editions/editing.h"

namespace velkaro::app {

namespace {

QString path_text(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

std::filesystem::path local_path(const QString& file) {
  return std::filesystem::path(file.toStdString());
}

// Runs `work` on a thread of its own while a busy progress dialog with `label` shows; its result.
Status run_with_progress(QWidget* parent, const QString& label, const std::function<Status()>& work) {
  std::optional<Status> result;
  QProgressDialog progress(label, QString(), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setCancelButton(nullptr);
  QThread* thread = QThread::create([&] { result.emplace(work()); });
  QEventLoop loop;
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  progress.show();
  if (!thread->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread->wait();
  delete thread;
  return *std::move(result);
}

}  // namespace

EditMenu::EditMenu(MainWindow& window, std::filesystem::path dictionary_file,
                   std::u16string password, std::filesystem::path own_dictionary)
    : QObject(&window),
      window_(window),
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
  return run_with_progress(&window_, QStringLiteral("正在导出 %1……").arg(path_text(target)), [&] {
    Result<dictionary::Store> store = dictionary::Store::open_file(dictionary_file_, password_);
    if (!store) return Status(std::move(store).error());
    return editions::write_editing_workbook(*store, format, target);
  });
}

void EditMenu::use_edited_table() {
  const QString file = QFileDialog::getOpenFileName(
      &window_, QStringLiteral("选择编辑后的表"), QDir::homePath(),
      QStringLiteral("工作簿或文本表 (*.xlsx *.ods *.csv *.tsv *.txt);;所有文件 (*)"));
  if (file.isEmpty()) return;
  use_table(local_path(file));
}

bool EditMenu::use_table(const std::filesystem::path& source) {
  EditionDialog dialog(&window_, source, dictionary_file_, password_, own_dictionary_);
  if (dialog.exec() != QDialog::Accepted) return false;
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
