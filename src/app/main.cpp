// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/mainwindow.h"
#include "app/shared/appsetup.h"
#include "version.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

/// --version and --help are answered before the QApplication, which needs a display.
std::optional<int> answerWithoutWindow(int argc, char *argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
      std::printf("varnock %s\n", varnock::Version);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: varnock [Qt options] [RECORDING...]\n"
          "Decodes the XW-1 (BJ1SA) CW telemetry beacon in a window; the recordings\n"
          "named are decoded into it, one after another, as File > Open Recording does.\n\n"
          "  -h, --help     this text\n"
          "  -v, --version  the version\n\n"
          "varnock-decode decodes beacon logs without a window.\n");
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (const auto status = answerWithoutWindow(argc, argv)) return *status;
  std::optional<varnock::DisplayConnectionGuard> guard(std::in_place);
  QApplication app(argc, argv);
  guard.reset();
  QApplication::setApplicationVersion(QString::fromLatin1(varnock::Version));
  varnock::ConfigureApplication();

  varnock::MainWindow window;
  window.adjustSize();
  // The start-up window has no owner, so it opens centred on the screen.
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
  window.show();
  // What is left once Qt has taken its own options: recordings to open, as a file
  // manager's "Open With" hands them over.
  QStringList recordings = QApplication::arguments().mid(1);
  recordings.removeAll(QStringLiteral("--"));
  window.openRecordings(recordings);
  return QApplication::exec();
}
