// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/stationorbitdialog.h"

#include "app/settings/stationorbitpage.h"
#include "app/shared/orbitstate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnock {

// Runs a modal dialog around a StationOrbitPage and saves its values if the user accepts. OK goes
// through a check first, so a page that is not acceptable keeps the dialog open with its text
// intact.
bool EditStationAndOrbit(QWidget *parent, OrbitState &state) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("StationOrbitDialog"));
  dialog.setWindowTitle(QStringLiteral("Station and orbit"));
  auto *page = new StationOrbitPage(&dialog);
  page->load(OrbitSettings::Load());
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(page);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, page] {
    QString problem;
    if (!page->isAcceptable(problem)) {
      QMessageBox::warning(&dialog, QStringLiteral("Station and orbit"),
                           problem.left(1).toUpper() + problem.mid(1) + u'.');
      return;
    }
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The page is a child of the local dialog, so its values are read before the function returns
  // and both are destroyed. Saving comes before the reload, which may read what was saved.
  page->settings().save();
  state.reload();
  return true;
}

}  // namespace varnock
