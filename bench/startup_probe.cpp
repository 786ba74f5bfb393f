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

#include <QApplication>
#include <QChartView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

/// Ends the event loop once the window's first frame has been painted whole.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
  bool eventFilter(QObject *object, QEvent *event) override {
    if (!m_seen && event->type() == QEvent::Paint && object->isWidgetType() &&
        static_cast<QWidget *>(object)->window() == m_window) {
      m_seen = true;
      // The rest of this frame paints before the timer fires.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }

 private:
  QWidget *m_window;
  bool m_seen = false;
};

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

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
  FirstFrame firstFrame(window.get());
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
              peakKiB());
  return 0;
}
