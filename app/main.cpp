// Velkaro: a desktop dictionary of character readings.

#include <QApplication>
#include <cstdlib>

#include "app/application.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  velkaro::app::prepare_application(application);

  const std::filesystem::path folder = velkaro::app::program_folder();
  velkaro::Result<velkaro::app::Started> started = velkaro::app::start(folder);
  if (!started) return EXIT_FAILURE;  // the message box has told the user why

  return QApplication::exec();
}
