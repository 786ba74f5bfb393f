// SPDX-License-Identifier: GPL-3.0-or-later
// The Save button: the report file in the working directory.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/screenreadernotice.h"
#include "report/report.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

namespace varnock {

void MainWindow::SaveReport() {
  QStringList displayLines;
  for (int slot = 1; slot <= m_store.recordCount(); ++slot) {
    displayLines << m_store.slot(slot).line;
  }
  // The report carries what the panel shows when Save is clicked: the chosen record, or
  // whatever was typed, blank boxes included. So it reads the value boxes, on purpose.
  std::array<ReportValueLine, ChannelCount> values;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    const auto slot = std::size_t(k);
    values[slot].name = ChannelName(k);
    values[slot].value = m_valueBoxes[slot]->text();
    if (k >= FirstNumericChannel) values[slot].unit = ChannelUnit(k);
  }

  const QString path = QDir::current().absoluteFilePath(ReportFileName.toString());
  // A report in a folder the user may not write to is still replaced, as users expect.
  const auto failure = WriteFileAtomically(path, EncodeReport(FormatReport(displayLines, values)),
                                           WhenNoTemporaryFile::WriteInPlace);
  if (failure) {
    QMessageBox::warning(this, QStringLiteral("Save"),
                         QStringLiteral("The report could not be written to\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(path), *failure));
    return;
  }
  // A program started from a desktop menu has no obvious working directory: say where
  // the report went, briefly and without a dialog, and to a screen reader too.
  const QString saved = QStringLiteral("Report saved to %1").arg(QDir::toNativeSeparators(path));
  QToolTip::showText(m_saveButton->mapToGlobal(QPoint(0, -m_saveButton->height())), saved,
                     m_saveButton, QRect(), 5000);
  m_notice->announce(saved);
}

}  // namespace varnock
