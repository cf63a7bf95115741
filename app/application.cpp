// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTranslator>
#include <future>

#include "app/accessibility.h"
#include "app/fonts.h"

namespace velkaro::app {
namespace {

// The icon's pictures, read as PNG only: guessing the format would load every image format
// plugin.
QList<QImage> read_icon_images() {
  QList<QImage> images;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImageReader reader(QStringLiteral(":/icons/velkaro-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    images.append(reader.read());
  }
  return images;
}

// The program's icon, its pictures decoded on a thread of their own while the window is built
// (they take milliseconds); the first use of the icon, when the window is first shown, waits for
// them. Pixmaps are made on the thread that uses the icon, as they must be.
class IconReadInParallel final : public QIconEngine {
 public:
  IconReadInParallel() : images_(std::async(std::launch::async, read_icon_images).share()) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new IconReadInParallel(*this); }

 private:
  const QIcon& icon() {
    if (icon_.isNull()) {
      for (const QImage& image : images_.get()) icon_.addPixmap(QPixmap::fromImage(image));
    }
    return icon_;
  }

  std::shared_future<QList<QImage>> images_;
  QIcon icon_;
};

// The default style, but the menu bar's overflow button has no icon. The button shows only when
// the menus do not fit, which our one menu always does, and its icon is read by guessing its
// format, which loads every image format plugin at start.
class ProgramStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                     const QWidget* widget) const override {
    const bool menu_bar = qobject_cast<const QMenuBar*>(widget) != nullptr;
    if (icon == SP_ToolBarHorizontalExtensionButton && menu_bar) return {};
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

}  // namespace

Result<std::filesystem::path> program_folder() {
  // The program file with every symbolic link resolved, as Qt's applicationDirPath gives it, but
  // without a QApplication, so that the dictionary's open can begin before one exists.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) {
    return Error{ErrorCode::FileUnreadable,
                 "cannot find the program file through /proc/self/exe: " + error.message()};
  }
  return program.parent_path();
}

QString display_path(const std::filesystem::path& path) {
  return QFile::decodeName(path.native().c_str());
}

std::filesystem::path to_path(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

bool prepare_application(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("Velkaro"));
  QApplication::setDesktopFileName(QStringLiteral("org.velkaro.Velkaro"));
  QApplication::setStyle(new ProgramStyle);
  QApplication::setWindowIcon(QIcon(new IconReadInParallel));
  install_font_substitutes();
  // Message boxes in the faces of the windows, at the desktop's size.
  QApplication::setFont(song_font(QApplication::font().pointSizeF()), "QMessageBox");
  install_accessible_interfaces();
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace velkaro::app
