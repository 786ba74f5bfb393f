// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window of MainWindowFixture with its receiver window opened from the menu, as
// a listener opens it, and the receiver's controls found by name.

#include "app/receiver/receiverwindow.h"
#include "mainwindow_fixture.h"

#include <QAction>

class ReceiverWindowFixture : public MainWindowFixture {
 protected:
  /// Listen in the File menu: the one receiver window, shown.
  varnock::ReceiverWindow *openReceiver() {
    find<QAction>(QStringLiteral("MnuFileListen"))->trigger();
    auto *receiver = m_window->findChild<varnock::ReceiverWindow *>();
    if (!receiver) qFatal("the receiver window did not open");
    return receiver;
  }

  template <typename T>
  static T *inReceiver(varnock::ReceiverWindow *receiver, const QString &name) {
    T *widget = receiver->findChild<T *>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
};
