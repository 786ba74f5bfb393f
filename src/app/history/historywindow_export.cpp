// SPDX-License-Identifier: GPL-3.0-or-later
// The History window's files: the records of the stretch shown as CSV, the chart as PNG.
#include "app/history/historywindow.h"
#include "archive/historyformat.h"
#include "report/report.h"
#include "widgets/timechart.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QStandardPaths>

namespace varnock {

namespace {

// Names the file after the UTC day on which the view starts. The folder is joined on outside
// arg(), so a percent sign in its name stays as it is.
QString suggested(const QString &extension, qint64 fromMs) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder + QStringLiteral("/xw1-%1.%2")
                      .arg(QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC)
                               .toString(QStringLiteral("yyyy-MM-dd")),
                           extension);
}

}  // namespace

// Returns nothing on success and the reason on failure. The whole text is built in memory first,
// so an archive that fails halfway leaves the file at the path untouched.
std::optional<QString> HistoryWindow::exportCsv(const QString &path) {
  if (!m_archive) return QStringLiteral("there is no archive to export");
  QByteArray csv = archive::HistoryCsvHeader();
  qint64 number = 0;
  archive::RecordFilter filter;
  // The stretch is the chart's view, and the filter names no channel, so the ones unchecked in the
  // list do not narrow it. Records without a time belong to no stretch.
  filter.fromMs = m_chart->viewFromMs();
  filter.toMs = m_chart->viewToMs();
  filter.includeUntimed = false;
  if (const auto problem = m_archive->forEachRecord(filter, [&](const archive::ArchivedRecord &r) {
        // The counter numbers the rows from 1 and ends as the total that is announced. An empty
        // stretch gives the header alone and "0 records".
        archive::AppendHistoryCsv(++number, r, csv);
        return true;
      })) {
    return problem->message();
  }
  if (const auto why = WriteFileAtomically(path, csv)) return *why;
  say(QStringLiteral("%1 records written to %2.").arg(number).arg(path));
  return std::nullopt;
}

// Draws the chart as it stands on screen, at its present size, and encodes it in memory, so a
// failed encoding never reaches the file.
std::optional<QString> HistoryWindow::savePng(const QString &path) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!m_chart->grab().toImage().save(&buffer, "PNG"))
    return QStringLiteral("the picture could not be made");
  if (const auto why = WriteFileAtomically(path, png)) return *why;
  say(QStringLiteral("Chart saved to %1.").arg(path));
  return std::nullopt;
}

void HistoryWindow::chooseCsvFile() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export CSV"), suggested(QStringLiteral("csv"), m_chart->viewFromMs()),
      QStringLiteral("CSV files (*.csv);;All files (*)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  // exportCsv() announces its own success, so only a failure is left to say here.
  if (const auto why = exportCsv(path))
    say(QStringLiteral("%1 was not written: %2.").arg(path, *why));
}

void HistoryWindow::choosePngFile() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save PNG"), suggested(QStringLiteral("png"), m_chart->viewFromMs()),
      QStringLiteral("PNG pictures (*.png);;All files (*)"));
  if (path.isEmpty()) return;
  if (const auto why = savePng(path))
    say(QStringLiteral("%1 was not written: %2.").arg(path, *why));
}

}  // namespace varnock
