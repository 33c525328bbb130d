// quarvel: lists the largest files of an NTFS volume.
// On Linux, `quarvel [IMAGE-OR-DEVICE ...]` offers the named images and devices as drives
// beside the system's NTFS block devices.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "fQuarvel/Dialogs.h"
#include "fQuarvel/MainWindow.h"

#ifndef _WIN32
#include "Platform/PosixPlatform.h"
#endif

int main(int argc, char** argv) {
  // Answered before the application starts, so that it works without a display too.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "usage: quarvel [IMAGE-OR-DEVICE ...]\n"
          "Lists the largest files of NTFS volumes. The system's NTFS devices and the images\n"
          "or devices named here appear in the Drive menu as drives C:, D:, ...\n");
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quarvel"));

#ifndef _WIN32
  // Qt has taken its own options out of the arguments; the rest name sources.
  quarvel::PosixPlatform::Options options;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    options.sources.push_back(arguments[i].toLocal8Bit().toStdString());
  auto platform = std::make_unique<quarvel::PosixPlatform>(options);
  const std::vector<std::string> problems = platform->Problems();
  for (const std::string& p : problems) std::fprintf(stderr, "quarvel: %s\n", p.c_str());
  quarvel::SetCurrentPlatform(std::move(platform));
#endif

  quarvel::WidgetDialogs dialogs;
  quarvel::TForm1 form(quarvel::CurrentPlatform(), dialogs);
#ifndef _WIN32
  if (!problems.empty()) {
    QString text = QString::fromLocal8Bit(problems.front());
    if (problems.size() > 1) text += QStringLiteral(" (and %1 more)").arg(problems.size() - 1);
    form.SetStatusText(text);
  }
#endif
  form.show();
  return app.exec();
}
