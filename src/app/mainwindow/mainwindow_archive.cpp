// SPDX-License-Identifier: GPL-3.0-or-later
// The archive from the main window: records added by hand, storing that stopped, the
// History window and the settings.
#include "app/history/historywindow.h"
#include "app/mainwindow/addtoarchivedialog.h"
#include "app/mainwindow/mainwindow.h"
#include "app/settings/settings_archivepage.h"
#include "app/settings/settings_orbitpage.h"
#include "app/settings/settings_sharingpage.h"
#include "app/settings/settingsdialog.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/screenreadernotice.h"
#include "app/shared/sharer.h"
#include "app/sharing/sharingwindow.h"
#include "archive/readings.h"
#include "widgets/recordselector.h"

namespace varnock {

namespace {

// Singular for exactly one: 1 gives "1 record", while 0 and 5 give "0 records" and "5 records".
QString recordsText(int count) {
  return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

/// What adding did, in a sentence.
QString addedText(const ArchiveKeeper::Added &added) {
  QStringList parts;
  // This part stands even at zero; the other two join it only when they count something. Two new
  // records and one known from elsewhere read "2 records added to the archive; 1 record already
  // there from another source."
  parts << QStringLiteral("%1 added to the archive").arg(recordsText(added.newRecords));
  if (added.newSources > 0) {
    parts << QStringLiteral("%1 already there from another source")
                 .arg(recordsText(added.newSources));
  }
  if (added.alreadyThere > 0) {
    parts << QStringLiteral("%1 already there").arg(recordsText(added.alreadyThere));
  }
  return parts.join(QStringLiteral("; ")) + u'.';
}

}  // namespace

// show() returns at once, so the caller goes on while the box stands. The box deletes itself when
// closed, so no pointer to it is kept.
void MainWindow::tell(QMessageBox::Icon icon, const QString &title, const QString &text) {
  auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  // describeControls creates m_notice, so it must have run before the first message.
  m_notice->announce(text);
}

void MainWindow::addToArchive() {
  const int count = m_store.recordCount();
  if (count == 0) {
    tell(QMessageBox::Information, QStringLiteral("Add to Archive"),
         QStringLiteral("There is no record to add: paste or type beacon lines first."));
    return;
  }
  AddToArchiveDialog dialog(count, m_recordSelector->value(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const AddToArchiveDialog::Choice choice = dialog.choice();

  // Stays empty when the choice is neither Now nor At; text readings are then made without a time.
  std::optional<qint64> utcMs;
  if (choice.when == AddToArchiveDialog::When::Now) {
    utcMs = QDateTime::currentMSecsSinceEpoch();
  } else if (choice.when == AddToArchiveDialog::When::At) {
    utcMs = choice.at.toMSecsSinceEpoch();
  }
  // Each line keyed by its place in the paste area: the same paste added twice adds
  // nothing, and lines alike at different places are different records.
  const auto keyed = archive::KeyedTelemetryLines(pasteText());
  const archive::Source pasted{
      archive::SourceKind::Paste, QStringLiteral("pasted in the window"), {}};
  QList<archive::Reading> readings;
  // Records count from 1. Unless all are chosen, the range is the one record the selector stands
  // on: at record 3, first and last are both 3.
  const int first = choice.all ? 1 : m_recordSelector->value();
  const int last = choice.all ? count : first;
  // The lines come from the paste area and the records from the store, so the shorter of the two
  // ends the loop. Slot 1 is keyed[0].
  for (int slot = first; slot <= last && slot <= keyed.size(); ++slot) {
    const auto &[line, key] = keyed[slot - 1];
    const TelemetryRecord &record = m_store.slot(slot);
    // A record heard in sound goes in as heard, with its own time.
    readings << (record.sound ? archive::HeardReading(line, *record.sound)
                              : archive::TextReading(line, pasted, key, utcMs));
  }
  const ArchiveKeeper::Added added = m_archive->add(readings);
  if (added.problem) {
    tell(QMessageBox::Warning, QStringLiteral("Add to Archive"),
         QStringLiteral("Nothing was added: %1").arg(added.problem->message()));
    return;
  }
  tell(QMessageBox::Information, QStringLiteral("Add to Archive"), addedText(added));
}

// The message is followed by a space only, so it has to be a sentence with its own full stop.
void MainWindow::storingStopped(const QString &message) {
  tell(QMessageBox::Warning, QStringLiteral("Archive"),
       QStringLiteral("%1 Nothing heard is stored now; choose another archive file in File > "
                      "Settings, or mend this one.")
           .arg(message));
}

void MainWindow::showHistoryWindow() {
  // Made on first use and kept, so later calls bring the same window forward.
  if (!m_historyWindow) m_historyWindow = new HistoryWindow(m_archive, this);
  m_historyWindow->show();
  m_historyWindow->raise();
  m_historyWindow->activateWindow();
}

void MainWindow::showSettings() {
  SettingsDialog dialog(this);
  dialog.addPage(new ArchivePage(m_archive, &dialog));
  auto *orbitPage = new OrbitPage(orbitState(), &dialog);
  dialog.addPage(orbitPage);
  // The sharing page gets a callback, not a copy: it asks the orbit page for the station text at
  // the moment it needs it, while both pages stand in the dialog.
  dialog.addPage(new SharingPage(
      m_sharer, [orbitPage] { return orbitPage->stationText(); }, &dialog));
  // Taken before the dialog runs, since accepting it may change the path; the history is reloaded
  // only if it did.
  const QString before = m_archive->path();
  if (dialog.exec() != QDialog::Accepted) return;
  if (m_historyWindow && m_archive->path() != before) m_historyWindow->reload();
  m_archive->checkSoon();
  m_sharer->stationChanged();
}

void MainWindow::showSharingWindow() {
  if (!m_sharingWindow) m_sharingWindow = new SharingWindow(m_archive, m_sharer, this);
  m_sharingWindow->reload();
  m_sharingWindow->show();
  m_sharingWindow->raise();
  m_sharingWindow->activateWindow();
}

void MainWindow::sharingRefused(const QStringList &refusals) {
  // The list must not be empty, as its first entry is quoted. Three refusals read "a record (and 2
  // more)", a single one just "a record".
  const QString more =
      refusals.size() > 1 ? QStringLiteral(" (and %1 more)").arg(refusals.size() - 1) : QString();
  // Both texts go in through one arg call, so a "%1" in the server's words is not taken for a
  // placeholder.
  tell(QMessageBox::Warning, QStringLiteral("Sharing"),
       QStringLiteral("The server refused a record%1: %2. It is not sent again unless you say "
                      "so; File > Sharing lists each with the server's words.")
           .arg(more, refusals.first()));
}

}  // namespace varnock
