// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

#include <QApplication>
#include <QScreen>
#include <QStyleFactory>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Varnock"));
  QApplication::setApplicationVersion(QStringLiteral(VARNOCK_VERSION));
  // One style on every desktop, so the fixed layout looks the same everywhere.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  varnock::Form1 window;
  window.adjustSize();
  // The start-up window has no owner, so it opens centred on the screen.
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
  window.show();
  return QApplication::exec();
}
