#include "app/application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTranslator>

#include "app/accessibility.h"
#include "app/fonts.h"

namespace velkaro::app {
namespace {

QIcon velkaro_icon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Read as PNG only: guessing the format would load every image format plugin.
    QImageReader reader(QStringLiteral(":/icons/velkaro-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImageReader(&reader));
  }
  return icon;
}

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
  QApplication::setWindowIcon(velkaro_icon());
  install_font_substitutes();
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
