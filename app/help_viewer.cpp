// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_viewer.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>


namespace velkaro::app {
namespace {

// Finds the starting page of a help file and shows its pages in a text browser fed from the file's
// objects in memory. ChmFile::open makes sure the default topic exists before HelpViewer passes
// the file to ChmBrowser, so a failure leaves the window untouched. From then on doSetSource
// decides which links may be followed and loadResource supplies the bytes. Both recognise the
// file's own pages by the scheme that help_page_url puts on them.
const QString kPageScheme = QStringLiteral("chm");
const QString kViewerTitle = QStringLiteral("Velkaro 帮助");
// /#SYSTEM: a 4-byte version, then records of a 2-byte code, a 2-byte length and the data.
constexpr std::uint16_t kSystemDefaultTopic = 2;

// The caller must make sure that at + 1 is inside the array. The casts to unsigned char stop bytes
// from 0x80 up from being sign-extended: 0x80 0x01 gives 0x0180, which is 384.
std::uint16_t little_endian_u16(const QByteArray& bytes, qsizetype at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

// Walks the records in order and stops at the first default topic. For example, after the 4
// version bytes, 02 00 0B 00 and "index.html" with its zero byte (11 bytes) move at from 4 to 8; 8
// + 11 = 19 must fit in the size, and the result is "/index.html".
std::optional<QString> default_topic_in_system(const QByteArray& system) {
  constexpr qsizetype kVersionSize = 4;
  constexpr qsizetype kRecordHeaderSize = 4;
  qsizetype at = kVersionSize;
  while (at + kRecordHeaderSize <= system.size()) {
    const std::uint16_t code = little_endian_u16(system, at);
    const std::uint16_t length = little_endian_u16(system, at + 2);
    at += kRecordHeaderSize;
    // A record running past the end stops the walk, whatever its code, so mid() below is never cut
    // short.
    if (at + length > system.size()) return std::nullopt;
    if (code == kSystemDefaultTopic) {
      QByteArray topic = system.mid(at, length);
      if (const qsizetype end = topic.indexOf('\0'); end >= 0) topic.truncate(end);
      if (topic.isEmpty()) return std::nullopt;
      QString object_path = QString::fromUtf8(topic);
      // Objects are stored under absolute paths, so a topic recorded without the leading slash
      // would not be found.
      if (!object_path.startsWith(u'/')) object_path.prepend(u'/');
      return object_path;
    }
    // Even a record of length 0 has moved at past its header, so the loop always ends.
    at += length;
  }
  return std::nullopt;
}

ChmFile::ChmFile(HelpObjects objects, std::filesystem::path path)
    : objects_(std::move(objects)), path_(std::move(path)) {}

Result<ChmFile> ChmFile::open(const std::filesystem::path& path, std::stop_token stop) {
  Result<HelpObjects> objects = read_help_file(path, std::move(stop));
  if (!objects) return std::move(objects).error();
  ChmFile file(*std::move(objects), path);
  Result<QByteArray> system = file.read(QStringLiteral("/#SYSTEM"));
  if (!system) return std::move(system).error();
  std::optional<QString> topic = default_topic_in_system(*system);
  if (!topic) {
    return Error{ErrorCode::HelpFileDamaged, path.string() + ": names no default topic"};
  }
  Result<QByteArray> page = file.read(*topic);
  if (!page) return std::move(page).error();
  file.default_topic_ = std::move(*topic);
  return file;
}

bool ChmFile::holds(const QString& object_path) {
  return objects_.find(object_path.toStdString()) != nullptr;
}

Result<QByteArray> ChmFile::read(const QString& object_path) {
  const std::string* bytes = objects_.find(object_path.toStdString());
  if (bytes == nullptr) {
    return Error{ErrorCode::HelpPageMissing,
                 path_.string() + ": holds no \"" + object_path.toStdString() + "\""};
  }
  // Copies the bytes with their explicit size, so zero bytes inside an object are kept.
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

// setPath takes the path as decoded text and QUrl::path() returns it decoded, so a name such as
// "/100%.html" comes back unchanged for the lookup.
QUrl help_page_url(const QString& object_path) {
  QUrl url;
  url.setScheme(kPageScheme);
  url.setPath(object_path);
  return url;
}

ChmBrowser::ChmBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenExternalLinks(false);
  setOpenLinks(true);
}

void ChmBrowser::show_file(ChmFile file) {
  // Taken before the move below, which leaves file without its topic.
  const QUrl home = help_page_url(file.default_topic());
  // Must be in place before setSource, because doSetSource and loadResource both look pages up in
  // file_. Clearing the document drops the old page's resources, as two files can use the same
  // address for different images.
  file_ = std::move(file);
  document()->clear();
  clearHistory();
  setSource(home, QTextDocument::HtmlResource);
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
  // Never an invalid value, an empty image or bytes that are no image: for each of those Qt
  // turns to the file system itself (QTextDocument reads file: names, and the image handler
  // loads an image by its name as a file path).
  QByteArray object;
  // With any other scheme object stays empty. path() leaves out a fragment, so "chm:/a.html#part"
  // looks up "/a.html".
  if (file_ && name.scheme() == kPageScheme) {
    if (Result<QByteArray> read = file_->read(name.path())) object = *std::move(read);
  }
  if (type != QTextDocument::ImageResource) return object;
  QImage image = QImage::fromData(object);
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it has to be filled.
    image.fill(Qt::transparent);
  }
  return image;
}

void ChmBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // A link to anything but a page of the help file leaves the page as it is.
  const QUrl target = source().isEmpty() ? name : source().resolved(name);
  // The link is already resolved against the current page: "b.html" on "chm:/html/a.html" is
  // looked up as "/html/b.html".
  if (!file_ || target.scheme() != kPageScheme || !file_->holds(target.path())) return;
  QTextBrowser::doSetSource(target, type);
}

HelpViewer::HelpViewer() : browser_(new ChmBrowser(this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(kViewerTitle);
  resize(720, 560);
  setCentralWidget(browser_);
  // Closing only hides the window, as it is not set to delete itself on close, so the next
  // show_help can use it again.
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

  QToolBar* tools = addToolBar(QStringLiteral("浏览"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                                   QStringLiteral("后退"), browser_, &QTextBrowser::backward);
  QAction* forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                      QStringLiteral("前进"), browser_, &QTextBrowser::forward);
  tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("目录"),
                   browser_, &QTextBrowser::home);
  back->setObjectName(QStringLiteral("back"));
  forward->setObjectName(QStringLiteral("forward"));
  back->setShortcut(QKeySequence::Back);
  forward->setShortcut(QKeySequence::Forward);
  // The signals connected below report later changes only, so the state for an empty history is
  // set here.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? kViewerTitle : title + QStringLiteral(" - ") + kViewerTitle);
  });
}

Status HelpViewer::show_help(const std::filesystem::path& path) {
  Result<ChmFile> file = ChmFile::open(path);
  if (!file) return std::move(file).error();
  show_file(*std::move(file));
  return Done{};
}

void HelpViewer::show_file(ChmFile file) {
  browser_->show_file(std::move(file));
  show();
  raise();
  activateWindow();
}

ViewerHelpDisplay::ViewerHelpDisplay() = default;

ViewerHelpDisplay::~ViewerHelpDisplay() {
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
}

void ViewerHelpDisplay::show_help(const std::filesystem::path& help_file, Refusal refused) {
  if (reading_) return;  // the reading under way shows the file
  if (reader_.joinable()) reader_.join();  // its end has come: the thread has returned
  reading_ = true;
  reader_ = std::jthread([this, help_file, refused = std::move(refused)](std::stop_token stop) {
    auto file = std::make_shared<Result<ChmFile>>(ChmFile::open(help_file, stop));
    if (stop.stop_requested()) return;
    // Dropped, unrun, when arrivals_ goes first.
    QMetaObject::invokeMethod(
        &arrivals_, [this, file, refused] { take(std::move(*file), refused); },
        Qt::QueuedConnection);
  });
}

void ViewerHelpDisplay::take(Result<ChmFile> file, const Refusal& refused) {
  reading_ = false;
  if (!file) {
    refused(file.error());
    return;
  }
  if (!viewer_) viewer_ = std::make_unique<HelpViewer>();
  viewer_->show_file(*std::move(file));
}

}  // namespace velkaro::app
