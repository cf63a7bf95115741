// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog 使用编辑后的表: an edited table built as a new edition beside the user's dictionary
// (off the window's thread, with a sign of progress), then every problem of it and every change
// against the edition in use, row by row; 使用新版本 makes it the user's dictionary, the one
// before kept as a dated backup; 取消 drops it and leaves nothing behind.

#include <QDialog>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "editions/editing.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;

namespace velkaro::app {

class EditionDialog final : public QDialog {
 public:
  // Begins to build `source` with the database password `password` and to compare it with the
  // dictionary `in_use`; the new edition is to become `own_dictionary`.
  EditionDialog(QWidget* parent, std::filesystem::path source, std::filesystem::path in_use,
                std::u16string password, std::filesystem::path own_dictionary);
  ~EditionDialog() override;

  // Whether the building still runs (the dialog cannot be closed meanwhile).
  bool building() const noexcept;
  // After 使用新版本: the backup of the dictionary that was in use, if the user had one.
  const std::optional<std::filesystem::path>& backup() const noexcept { return backup_; }

  void reject() override;

 private:
  class LinesModel;
  void show_progress(editions::Stage stage, std::size_t rows);
  void show_result();
  void take();

  std::filesystem::path source_;
  std::filesystem::path in_use_;
  std::u16string password_;
  std::filesystem::path own_dictionary_;
  std::optional<Result<editions::NewEdition>> result_;  // written by the building thread
  std::optional<std::filesystem::path> backup_;
  QThread* thread_ = nullptr;
  QLabel* summary_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* messages_ = nullptr;
  QTableView* lines_ = nullptr;
  LinesModel* model_ = nullptr;
  QPushButton* use_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace velkaro::app
