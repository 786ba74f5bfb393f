// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/mainwindow.h"

#include "app/mainwindow/mainwindow_geometry.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/colours.h"
#include "app/shared/orbitstate.h"
#include "app/shared/sharer.h"
#include "app/shared/uistyle.h"
#include "widgets/entryfield.h"

#include <QLayout>
#include <QLocale>
#include <QTimer>

namespace varnock {

namespace {
constexpr int ArchiveCheckDelayMs = 1000;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_decimalSeparator(QLocale().decimalPoint().front()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Varnock"));
  setFont(ui::SansFont(8.25));

  auto *client = new QWidget(this);
  client->setFixedSize(geometry::ClientArea);
  client->setAutoFillBackground(true);
  ui::SetBackground(client, ColorPanel);
  setCentralWidget(client);

  m_archive = new ArchiveKeeper(this);
  connect(m_archive, &ArchiveKeeper::storingStopped, this, &MainWindow::storingStopped);
  // The orbit is read from the settings when the first record is stored, not at start.
  m_archive->setOrbitSource([this] { return orbitState()->stationOrbit(); });
  // An archive that cannot be used is said soon after the start, before the first pass,
  // and after the window has shown.
  QTimer::singleShot(ArchiveCheckDelayMs, m_archive, &ArchiveKeeper::checkSoon);
  m_sharer = new Sharer(m_archive, this);
  connect(m_sharer, &Sharer::refused, this, &MainWindow::sharingRefused);
  createMenus();
  createPasteArea(client);
  createEntryFrame(client);
  createDataPanel(client);
  createChartFrame(client);
  createRecordControls(client);
  setTabChain();
  wireEvents();
  describeControls();
  setAcceptDrops(true);  // recordings

  // The window is as large as the client area plus the menu bar, and no larger.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  m_codeFields[0]->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnock
