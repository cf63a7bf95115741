#include "app/application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/accessibility.h"
#include "app/fonts.h"

namespace velkaro::app {
namespace {

QIcon velkaro_icon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/velkaro-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

std::filesystem::path program_folder() {
  return to_path(QCoreApplication::applicationDirPath());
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
