// SPDX-License-Identifier: GPL-3.0-or-later
// One start-up, measured in a fresh process: prints the nanoseconds from constructing
// QApplication to the first painted frame, and the peak resident memory in KiB.
//
//   varnock_probe window|floor [paste]
//
// "window" is Varnock's main window; "floor" a bare QMainWindow of the same size holding
// an empty QChartView, the toolkit's own cost. "paste" then pastes 100 beacon lines.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/appsetup.h"
#include "beaconlog.h"
#include "firstframe.h"

#include <QApplication>
#include <QChartView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
  const auto start = std::chrono::steady_clock::now();
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  const bool floor = arguments.value(1) == u"floor";
  if (!floor) varnock::ConfigureApplication();  // as the program starts

  std::unique_ptr<QMainWindow> window;
  if (floor) {
    window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QChartView(window.get()));
    window->setFixedSize(561, 764);
  } else {
    window = std::make_unique<varnock::MainWindow>();
  }
  varnock::bench::FirstFrame firstFrame(window.get());
  window->show();
  QApplication::exec();
  const auto painted = std::chrono::steady_clock::now();

  if (arguments.value(2) == u"paste") {
    if (auto *pasteArea = window->findChild<QPlainTextEdit *>(QStringLiteral("Text3"))) {
      pasteArea->setPlainText(varnock::bench::BeaconLines(100, QStringLiteral("\n")));
    }
    QTimer::singleShot(50, qApp, &QCoreApplication::quit);
    QApplication::exec();
  }
  std::printf("%lld %ld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(painted - start).count()),
              varnock::bench::PeakKiB());
  return 0;
}
