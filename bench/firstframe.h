// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the probes measure in a fresh process: a window's first painted frame, and the
// peak resident memory.

#include <QApplication>
#include <QFile>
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

/// The peak resident memory of this program so far, KiB: the high-water mark of its own
/// memory (VmHWM). getrusage's ru_maxrss would do but for one thing: a program started by
/// one that was larger when it forked inherits that one's peak.
inline long PeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : status.readAll().split('\n')) {
      if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace varnock::bench
