// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the probes measure in a fresh process: a window's first painted frame, and the
// peak resident memory.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

namespace varnock::bench {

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

/// The peak resident memory of this process so far, KiB.
inline long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace varnock::bench
