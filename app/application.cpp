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
#include <QThreadPool>
#include <QTranslator>

#include "app/accessibility.h"
#include "app/fonts.h"

namespace velkaro::app {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon's pictures, read as PNG only: guessing the format would load every image format
// plugin.
QList<QImage> read_icon_images() {
  QList<QImage> images;
  for (int size : kIconSizes) {
    QImageReader reader(QStringLiteral(":/icons/velkaro-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    images.append(reader.read());
  }
  return images;
}

// The program's icon before its pictures are decoded: it has their sizes but no pictures, so
// that a window shown before then is shown at once, without an icon.
class IconToCome final : public QIconEngine {
 public:
  void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
  QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
  // The largest of the icon's sizes that fits into `size`, as the decoded icon gives it.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize fitting;
    for (int side : kIconSizes) {
      if (side <= size.width() && side <= size.height()) fitting = QSize(side, side);
    }
    return fitting;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : kIconSizes) sizes.append(QSize(side, side));
    return sizes;
  }
  QIconEngine* clone() const override { return new IconToCome; }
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

void give_windows_their_icon() {
  QThreadPool::globalInstance()->start([] {
    QList<QImage> images = read_icon_images();
    // Pixmaps are made on the thread that uses the icon, as they must be.
    QMetaObject::invokeMethod(
        qApp,
        [images = std::move(images)] {
          QIcon icon;
          for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
          QApplication::setWindowIcon(icon);
        },
        Qt::QueuedConnection);
  });
}

bool prepare_application(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("Velkaro"));
  QApplication::setDesktopFileName(QStringLiteral("org.velkaro.Velkaro"));
  QApplication::setStyle(new ProgramStyle);
  QApplication::setWindowIcon(QIcon(new IconToCome));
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
