// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window: the archive's passes, and any channels charted against UTC over a
// stretch the user picks.
//
//   archive (read) ──► Timeline (times, readings, codes) ──► passes ──► PassListModel
//                                                       └──► traces ──► TimeChart
//   range box, From/To, a pass ──► the chart's view ◄── zoom and pan (mouse, keys)
//   the view ──► From/To, the chart's summary for screen readers
//   hover ──► the record at that time (value, time, sources) ──► the chart's tip
//   Export CSV ──► the view's records (historyformat.h); Save PNG ──► the chart
//
// It reads a connection of its own, and reads again when the main window stores records.
// historywindow.cpp loads; historywindow_build.cpp builds the controls;
// historywindow_range.cpp follows the range, the passes and the tips;
// historywindow_export.cpp writes the files.

#include "archive/archive.h"
#include "archive/passes.h"
#include "archive/timeline.h"

#include <QHash>
#include <QMainWindow>

#include <memory>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace varnock {

class ArchiveKeeper;
class PassListModel;
class ScreenReaderNotice;
class TimeChart;

class HistoryWindow : public QMainWindow {
  Q_OBJECT

 public:
  /// What the chart shows: around the chosen pass (the latest where none is chosen), its
  /// UTC day, the week or the 30 days up to the end of that day, everything, or the
  /// stretch between From and To.
  enum class Range { Pass, Day, Week, Month, Everything, Chosen };

  explicit HistoryWindow(ArchiveKeeper *keeper, QWidget *owner = nullptr);
  ~HistoryWindow() override;

  /// Reads the archive again.
  void reload();
  void showRange(Range range);
  /// Charts these channels (2..12), on two units at most; false, and nothing changed,
  /// when they need more.
  bool chartChannels(const QList<int> &channels);
  const QList<int> &chartedChannels() const { return m_channels; }
  std::optional<QString> exportCsv(const QString &path);
  std::optional<QString> savePng(const QString &path);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  // historywindow_build.cpp
  void buildControls();
  QWidget *createRangeControls();
  void createChannelList();
  void createChart();
  void createPassList();
  void layOut(QWidget *rangeRow);

  // historywindow.cpp
  void load();
  /// The archive's counts, timeline and sources; the problem that stopped the reading.
  std::optional<archive::ArchiveProblem> readArchive();
  QString statusText(const std::optional<archive::ArchiveProblem> &problem) const;
  void showTraces();
  /// The codes of a channel charted (none for another).
  const archive::ChannelCodes &codesOf(int channel) const;
  void say(const QString &text);

  // historywindow_range.cpp
  void rangeChosen(int index);
  void datesEdited();
  void viewMoved(qint64 fromMs, qint64 toMs);
  void showDates(qint64 fromMs, qint64 toMs);
  void passChosen();
  std::optional<archive::Pass> referencePass() const;
  QString tipText(int trace, std::size_t index);
  void describeChart();
  void channelToggled(int row);

  // historywindow_export.cpp
  void chooseCsvFile();
  void choosePngFile();

  ArchiveKeeper *m_keeper;
  QChar m_decimalSeparator;
  std::unique_ptr<archive::Archive> m_archive;
  archive::ArchiveCounts m_counts;
  /// What the chart's traces show; they hold on to it, so that it stays while they do.
  std::shared_ptr<archive::Timeline> m_timeline = std::make_shared<archive::Timeline>();
  std::shared_ptr<const std::vector<qint64>> m_times;
  QList<archive::Pass> m_passes;
  QHash<qint64, archive::Source> m_sources;
  QList<int> m_channels = {2};
  Range m_range = Range::Everything;
  bool m_loaded = false;
  bool m_showingDates = false;  // the From/To boxes are being set, not edited

  QComboBox *m_rangeBox = nullptr;
  QDateTimeEdit *m_from = nullptr;
  QDateTimeEdit *m_to = nullptr;
  QListWidget *m_channelList = nullptr;
  TimeChart *m_chart = nullptr;
  QTableView *m_passList = nullptr;
  PassListModel *m_passModel = nullptr;
  QPushButton *m_exportButton = nullptr;
  QPushButton *m_pngButton = nullptr;
  QLabel *m_status = nullptr;
  ScreenReaderNotice *m_notice = nullptr;
  QTimer *m_describeTimer = nullptr;  // the summary follows the view once it rests
  QTimer *m_reloadTimer = nullptr;    // new records, a few at a time
};

}  // namespace varnock
