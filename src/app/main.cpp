// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appsetup.h"
#include "app/form1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(VARNOCK_VERSION));
  varnock::ConfigureApplication();

  varnock::Form1 window;
  window.adjustSize();
  // The start-up window has no owner, so it opens centred on the screen.
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
  window.show();
  return QApplication::exec();
}
