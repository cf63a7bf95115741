// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/edition_dialog.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "dictionary/store.h"

namespace velkaro::app {

namespace {

using editions::EditionLine;
using Kind = EditionLine::Kind;

QString path_text(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

QString kind_name(Kind kind) {
  switch (kind) {
    case Kind::Problem: return QStringLiteral("问题");
    case Kind::Warning: return QStringLiteral("注意");
    case Kind::Removed: return QStringLiteral("删除");
    case Kind::Added: return QStringLiteral("新增");
    case Kind::Changed: return QStringLiteral("修改");
    case Kind::Moved: return QStringLiteral("移动");
  }
  return {};
}

// "第 5 行", "原第 4 行", "第 5 行（原第 2 行）".
QString row_text(const EditionLine& line) {
  if (!line.new_row) return QStringLiteral("原第 %1 行").arg(*line.old_row);
  QString text = QStringLiteral("第 %1 行").arg(*line.new_row);
  if (line.old_row && line.kind == Kind::Moved) text += QStringLiteral("（原第 %1 行）").arg(*line.old_row);
  return text;
}

QString stage_text(editions::Stage stage, std::size_t rows) {
  switch (stage) {
    case editions::Stage::Building:
      return QStringLiteral("正在读表、生成新版本……已读 %1 行").arg(rows);
    case editions::Stage::Checking:
      return QStringLiteral("正在检查新版本的 %1 行……").arg(rows);
    case editions::Stage::Comparing:
      return QStringLiteral("正在与正在使用的词典比较……");
  }
  return {};
}

}  // namespace

// The lines of the new edition: kind, row, column, what.
class EditionDialog::LinesModel final : public QAbstractTableModel {
 public:
  LinesModel(QObject* parent, const std::vector<EditionLine>& lines)
      : QAbstractTableModel(parent), lines_(lines) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const EditionLine& line = lines_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
      case 0: return kind_name(line.kind);
      case 1: return row_text(line);
      case 2:
        if (!line.field) return QString();
        return QString::fromStdString(editions::column_letter(*line.field)) + QLatin1Char(' ') +
               QString::fromStdU16String(std::u16string(dictionary::field_name(*line.field)));
      default: return QString::fromStdString(line.text);
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char16_t* const kHeadings[] = {u"类别", u"行", u"列", u"内容（原 → 新）"};
    return QString::fromUtf16(kHeadings[section]);
  }

 private:
  const std::vector<EditionLine>& lines_;
};

EditionDialog::EditionDialog(QWidget* parent, std::filesystem::path source,
                             std::filesystem::path in_use, std::u16string password,
                             std::filesystem::path own_dictionary)
    : QDialog(parent),
      source_(std::move(source)),
      in_use_(std::move(in_use)),
      password_(std::move(password)),
      own_dictionary_(std::move(own_dictionary)) {
  setObjectName(QStringLiteral("使用编辑后的表"));
  setWindowTitle(QStringLiteral("使用编辑后的表"));
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setRange(0, 0);  // busy: the rows to come are not known
  layout->addWidget(progress_);
  messages_ = new QPlainTextEdit(this);
  messages_->setObjectName(QStringLiteral("messages"));
  messages_->setReadOnly(true);
  messages_->hide();
  layout->addWidget(messages_);
  lines_ = new QTableView(this);
  lines_->setObjectName(QStringLiteral("lines"));
  lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lines_->setWordWrap(true);
  lines_->verticalHeader()->hide();
  lines_->horizontalHeader()->setStretchLastSection(true);
  lines_->hide();
  layout->addWidget(lines_, 1);
  auto* buttons = new QDialogButtonBox(this);
  use_ = buttons->addButton(QStringLiteral("使用新版本"), QDialogButtonBox::AcceptRole);
  use_->setObjectName(QStringLiteral("use"));
  use_->setEnabled(false);
  cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancel"));
  cancel_->setEnabled(false);
  layout->addWidget(buttons);
  connect(use_, &QPushButton::clicked, this, &EditionDialog::take);
  connect(cancel_, &QPushButton::clicked, this, &EditionDialog::reject);

  summary_->setText(stage_text(editions::Stage::Building, 0));
  thread_ = QThread::create([this] {
    const editions::EditionProgress progress = [this](editions::Stage stage, std::size_t rows) {
      QMetaObject::invokeMethod(
          this, [this, stage, rows] { show_progress(stage, rows); }, Qt::QueuedConnection);
    };
    Result<dictionary::Store> in_use_store = dictionary::Store::open_file(in_use_, password_);
    if (!in_use_store) {
      result_.emplace(std::move(in_use_store).error());
      return;
    }
    result_.emplace(
        editions::NewEdition::build(source_, *in_use_store, password_, own_dictionary_, progress));
  });
  connect(thread_, &QThread::finished, this, &EditionDialog::show_result);
  thread_->start();
}

EditionDialog::~EditionDialog() {
  thread_->wait();
  delete thread_;
}

bool EditionDialog::building() const noexcept { return !thread_->isFinished(); }

void EditionDialog::reject() {
  if (building()) return;  // the building is not stopped halfway: it ends soon
  result_.reset();         // an untaken edition's file is removed
  QDialog::reject();
}

void EditionDialog::show_progress(editions::Stage stage, std::size_t rows) {
  if (!building()) return;
  summary_->setText(stage_text(stage, rows));
}

void EditionDialog::show_result() {
  thread_->wait();
  progress_->hide();
  cancel_->setEnabled(true);
  if (!*result_) {
    cancel_->setText(QStringLiteral("关闭"));
    summary_->setText(QStringLiteral("未能由 %1 生成新版本；词典没有任何改动。原因：")
                          .arg(path_text(source_)));
    messages_->setPlainText(QString::fromStdString(result_->error().message));
    messages_->show();
    return;
  }
  const editions::NewEdition& edition = **result_;
  model_ = new LinesModel(this, edition.lines());
  lines_->setModel(model_);
  lines_->resizeColumnsToContents();
  lines_->show();
  const std::size_t changes = edition.count(Kind::Removed) + edition.count(Kind::Added) +
                              edition.count(Kind::Changed) + edition.count(Kind::Moved);
  QString summary = QStringLiteral("新版本共 %1 行：问题 %2 处，注意 %3 处；新增 %4 行，删除 %5 行，"
                                   "修改 %6 处，移动 %7 行。")
                        .arg(edition.row_count())
                        .arg(edition.count(Kind::Problem))
                        .arg(edition.count(Kind::Warning))
                        .arg(edition.count(Kind::Added))
                        .arg(edition.count(Kind::Removed))
                        .arg(edition.count(Kind::Changed))
                        .arg(edition.count(Kind::Moved));
  if (changes == 0) summary += QStringLiteral("它与正在使用的词典相同。");
  // The title says it too, so that it shows in a task bar's list of windows.
  setWindowTitle(QStringLiteral("使用编辑后的表：新增 %1 行，删除 %2 行，修改 %3 处，移动 %4 行")
                     .arg(edition.count(Kind::Added))
                     .arg(edition.count(Kind::Removed))
                     .arg(edition.count(Kind::Changed))
                     .arg(edition.count(Kind::Moved)));
  summary += QStringLiteral("\n使用新版本后，它就是 %1；原来的词典保留在同一文件夹中，文件名带有日期。")
                 .arg(path_text(own_dictionary_));
  summary_->setText(summary);
  use_->setEnabled(true);
  use_->setDefault(true);
  use_->setFocus();
}

void EditionDialog::take() {
  if (!result_ || !*result_) return;
  Result<std::optional<std::filesystem::path>> taken =
      (*result_)->take(std::chrono::system_clock::now());
  if (!taken) {
    QMessageBox::warning(this, QStringLiteral("使用编辑后的表"),
                         QStringLiteral("未能使用新版本，词典没有改动：\n") +
                             QString::fromStdString(taken.error().message));
    return;
  }
  backup_ = std::move(*taken);
  accept();
}

}  // namespace velkaro::app
