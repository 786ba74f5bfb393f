// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appsetup.h"

#include "app/uistyle.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace varnock {

QIcon ApplicationIcon() {
  // Pictures, not the SVG: reading SVG would load the SVG modules at every start. The
  // window needs the small sizes only; the desktop takes larger ones from the icon theme.
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addFile(QStringLiteral(":/varnock/icons/varnock-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void ConfigureApplication() {
  QApplication::setApplicationName(QStringLiteral("Varnock"));
  QApplication::setDesktopFileName(QStringLiteral("org.example.varnock"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Everything without a font of its own (menus, tooltips, dialogs, the chart) uses the
  // window's face, so no other font has to be loaded.
  QApplication::setFont(ui::sansFont(8.25));
  QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace varnock
