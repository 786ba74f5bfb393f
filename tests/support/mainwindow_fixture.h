// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opens a fresh main window for each test and finds its controls by name.

#include "app/mainwindow/mainwindow.h"

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

// Gives each test function its own main window and looks up the controls in it. Qt Test calls
// init() before a test and cleanup() after it, so the lookups are valid only in between. The C
// locale is set before the window is built, which keeps number formats independent of the machine.
class MainWindowFixture : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<varnock::MainWindow> m_window;

  template <typename T = QLineEdit>
  T *find(const QString &name) const {
    T *widget = m_window->findChild<T *>(name);
    // A wrong name aborts the whole run here, so callers can use the result without a null check.
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  QLineEdit *field(int i) const { return find(QStringLiteral("Text1_%1").arg(i)); }
  QLineEdit *valueBox(int i) const { return find(QStringLiteral("Text2_%1").arg(i)); }
  QPlainTextEdit *pasteArea() const { return find<QPlainTextEdit>(QStringLiteral("Text3")); }
  QString indicator() const { return find(QStringLiteral("Text4"))->text(); }

  QStringList fieldTexts() const {
    QStringList texts;
    for (int i = 0; i < 13; ++i) texts << field(i)->text();
    return texts;
  }

  static QColor base(const QWidget *w) { return w->palette().color(QPalette::Base); }
  // Full opacity is filled in, so 0xRRGGBB is enough.
  static QColor rgb(quint32 value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

  void openWindow() {
    m_window = std::make_unique<varnock::MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

 protected Q_SLOTS:
  void init() {
    QLocale::setDefault(QLocale::c());
    openWindow();
  }
  void cleanup() { m_window.reset(); }
};
