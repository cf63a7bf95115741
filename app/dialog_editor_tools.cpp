// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialog_editor_tools.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <functional>
#include <optional>
#include <utility>

#include "app/edition_dialog.h"
#include "dictionary/store.h"
#include "editions/editing.h"

namespace velkaro::app {

namespace {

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

Status DialogEditorTools::export_workbook(QWidget* parent, const std::filesystem::path& dictionary,
                                          const std::u16string& password,
                                          const std::filesystem::path& target,
                                          texttable::WorkbookFormat format) {
  const QString label =
      QStringLiteral("正在导出 %1……").arg(QString::fromStdString(target.string()));
  return run_with_progress(parent, label, [&] {
    Result<dictionary::Store> store = dictionary::Store::open_file(dictionary, password);
    if (!store) return Status(std::move(store).error());
    return editions::write_editing_workbook(*store, format, target);
  });
}

Result<bool> DialogEditorTools::take_edited_table(QWidget* parent,
                                                  const std::filesystem::path& source,
                                                  const std::filesystem::path& in_use,
                                                  const std::u16string& password,
                                                  const std::filesystem::path& own_dictionary) {
  EditionDialog dialog(parent, source, in_use, password, own_dictionary);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace velkaro::app
