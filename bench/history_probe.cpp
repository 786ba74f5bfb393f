// SPDX-License-Identifier: GPL-3.0-or-later
// The History window on a big archive, measured in a fresh process.
//
//   varnock_history_probe make FILE [DAYS PASSES FRAMES [gaps]]
//       makes an archive (by default a year of 1,000,000 records)
//   varnock_history_probe window FILE
//       opens the History window on it; prints the nanoseconds from constructing
//       QApplication to its first painted frame, and the peak resident memory in KiB
//
// The window reads the archive set in the settings, kept in a folder of the probe's own.
#include "app/history/historywindow.h"
#include "app/shared/appsetup.h"
#include "app/shared/archivekeeper.h"
#include "archive/archivesettings.h"
#include "archivemaker.h"
#include "firstframe.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

int make(const QStringList &arguments) {
  varnock::bench::ArchiveLayout layout;
  if (arguments.size() >= 6) {
    layout.days = arguments[3].toInt();
    layout.passesADay = arguments[4].toInt();
    layout.framesAPass = arguments[5].toInt();
    layout.frameSpacingMs = 40'000;
  }
  layout.gaps = arguments.contains(QStringLiteral("gaps"));
  if (const auto problem = varnock::bench::MakeArchive(arguments[2], layout)) {
    std::fprintf(stderr, "%s\n", qPrintable(*problem));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  const auto start = std::chrono::steady_clock::now();
  if (argc >= 3 && std::string_view(argv[1]) == "make") {
    QCoreApplication app(argc, argv);
    return make(QCoreApplication::arguments());
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: varnock_history_probe make|window FILE\n");
    return 2;
  }
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  varnock::ConfigureApplication();
  varnock::archive::SaveArchiveSettings({false, QString::fromLocal8Bit(argv[2])});
  varnock::ArchiveKeeper keeper;
  varnock::HistoryWindow window(&keeper);
  varnock::bench::FirstFrame firstFrame(&window);
  window.show();
  QApplication::exec();
  const auto painted = std::chrono::steady_clock::now();
  std::printf("%lld %ld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(painted - start).count()),
              varnock::bench::PeakKiB());
  return 0;
}
