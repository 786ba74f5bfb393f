// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window. It owns every control (through Qt's parent chain) and the run's only
// state, the record store; what the controls show comes from the core:
//
//   paste area ──► ParseTelemetry ──► record store, code fields 0..12
//   code field change ──► DecodeField (core) ──► field colour, value box
//   record selector ──► ShowRecord ──► code fields
//   chart selector k ──► SelectChartChannel ──► PlotChannel ──► chart (reads the store)
//   Save ──► SaveReport ──► report (core) ──► varnock_telem.txt
//   Info ──► About window (app/about/)
//   Open Recording, a dropped file ──► RecordingJob (its own thread; each record into the
//       archive as it is heard) ──► appendHeardLines
//   Listen ──► ReceiverWindow (app/receiver/) ──► ArchiveKeeper, then appendHeardLines,
//       frame by frame
//   Passes ──► PassesWindow (app/passes/); it, the receiver and the ArchiveKeeper share
//       one OrbitState, and records stored with a UTC keep where the satellite was
//   appendHeardLines ──► heard times + paste area (one change) ──► ParseTelemetry
//   Add to Archive ──► the paste area's records ──► ArchiveKeeper (app/shared/)
//   History ──► HistoryWindow (app/history/); Settings ──► SettingsDialog (app/settings/)
//   Sharer (app/shared/): each record stored is queued to be shared, and sent while the
//       window runs; Sharing ──► SharingWindow (app/sharing/) lists them
//
// Setting a code field's text runs its change handler inside setText, so the parse and
// the selector get fields decoded just by filling them. The handlers stay short: they
// ask the core and apply what it returns; the window never reads its own boxes back as
// data, except the report, which carries what the panel shows.
//
// In this folder: mainwindow.cpp runs the building steps, mainwindow_build.cpp holds
// them, with every control's place in the twips table of mainwindow_geometry.h. The
// handlers: mainwindow_entryrow.cpp (the entry row and the wiring), mainwindow_records.cpp
// (the paste and the selector), mainwindow_chart.cpp, mainwindow_report.cpp,
// mainwindow_recording.cpp with recordingjob.h (recordings off the window's thread),
// mainwindow_listen.cpp (the receiver window) and mainwindow_archive.cpp (the archive,
// its History window and the settings); mainwindow_accessibility.cpp says what screen
// readers read. The chart, entry fields and record selector are widgets of their
// own (widgets/); fonts, colours and the screen-reader notice are shared with the other
// windows (app/shared/). The controls keep the original program's names as their objectName
// (Text1_3, Option1_7), where tests and screenshots find them.

#include "beaconframe.h"
#include "decoding/channels.h"
#include "records/heardtimes.h"
#include "records/recordstore.h"

#include "app/mainwindow/recordingjob.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <optional>
#include <utility>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;

namespace varnock {

class ChannelChart;
class EntryField;
class AboutWindow;
class ArchiveKeeper;
class HistoryWindow;
class RecordSelector;
class OrbitState;
class PassesWindow;
class ReceiverWindow;
class ScreenReaderNotice;
class Sharer;
class SharingWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget *parent = nullptr);

  const RecordStore &records() const { return m_store; }

  /// Beacon lines heard in sound (normalised) with when they were heard: added to the end
  /// of the paste area in one change, so that they are parsed once like a paste, and
  /// their records keep their times.
  void appendHeardLines(const QList<std::pair<QString, FromSound>> &lines);
  /// Decodes a recording off this thread, with a progress dialog that can cancel it; its
  /// records are added with appendHeardLines when it ends.
  void openRecording(const QString &path);
  /// The same, with the start the user gave.
  void openRecording(const QString &path, const RecordingJob::Start &start);
  /// Opens recordings one after another, in order, as given on the command line.
  void openRecordings(const QStringList &paths);

 protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  // Building, in the order the constructor runs them.
  void createMenus();
  void createPasteArea(QWidget *client);
  void createEntryFrame(QWidget *client);
  void createDataPanel(QWidget *client);
  void createChartFrame(QWidget *client);
  void createRecordControls(QWidget *client);
  void setTabChain();
  void wireEvents();

  // The entry row.
  void codeFieldChanged(ChannelIndex i);
  void codeFieldEntered(ChannelIndex i);
  void showAboutWindow();

  // The records and the selector over them.
  void ParseTelemetry();
  void parsePasteArea();
  /// The paste area's text, its lines joined by CR LF as the parser takes them.
  QString pasteText() const;
  void endOfParseUpdate();
  void recordSelectorMoved(int position);
  void writePositionIndicator(int position);
  void ShowRecord(int slot);

  // Recordings.
  void chooseRecording();
  // Listening to a receiver (mainwindow_listen.cpp).
  void showReceiverWindow();
  void showPassesWindow();
  /// The orbit the passes and receiver windows share, read from the settings first time.
  OrbitState *orbitState();
  void recordingDecoded(const QString &path, const QString &identity,
                        const RecordingJob::Result &result);
  /// Says how a recording went, without waiting for the answer.
  void showRecordingMessage(QMessageBox::Icon icon, const QString &text);
  /// When the recording at `path` says it began, if it is a file that says so, and
  /// where it says it: "its tags", "its metadata" (an I/Q recording), "its name".
  static std::optional<std::pair<QDateTime, QString>> ownStart(const QString &path);
  /// What tells a recording file from any other, unchanged; empty for a pipe or device.
  static QString recordingIdentity(const QString &path);
  /// Whether records heard in that recording are still in the store.
  bool recordsStillHeld(const QString &identity) const;

  // The archive (mainwindow_archive.cpp).
  void addToArchive();
  void storingStopped(const QString &message);
  void showHistoryWindow();
  void showSettings();
  void showSharingWindow();
  void sharingRefused(const QStringList &refusals);
  /// A message beside the window, read out too; it does not wait to be closed.
  void tell(QMessageBox::Icon icon, const QString &title, const QString &text);

  // The chart and the report.
  void SelectChartChannel(ChannelIndex k);
  void PlotChannel(ChannelIndex k);
  void SaveReport();

  // What screen readers say (mainwindow_accessibility.cpp).
  void describeControls();
  QString restingDescription(ChannelIndex k) const;
  void nameChartSelectors();
  void describeChart(ChannelIndex k, const QList<std::optional<double>> &values);

  QChar m_decimalSeparator;
  RecordStore m_store;
  HeardTimes m_heardTimes;

  QPlainTextEdit *m_pasteArea = nullptr;
  std::array<EntryField *, ChannelCount> m_codeFields{};
  // The call sign and the four markers, as geometry::Markers places them.
  std::array<QLineEdit *, beacon::HeaderWords + beacon::TrailerMarkers> m_markers{};
  QPushButton *m_clearButton = nullptr;
  std::array<QLineEdit *, ChannelCount> m_valueBoxes{};
  std::array<QRadioButton *, ChannelCount> m_chartSelectors{};  // channels 2..12
  QGroupBox *m_chartFrame = nullptr;
  ChannelChart *m_chart = nullptr;
  RecordSelector *m_recordSelector = nullptr;
  QLineEdit *m_positionIndicator = nullptr;
  QLabel *m_heardTime = nullptr;  // when the record on show was heard
  QPushButton *m_saveButton = nullptr;
  ScreenReaderNotice *m_notice = nullptr;  // reads notices out to screen readers
  AboutWindow *m_aboutWindow = nullptr;    // made on first use, then shown again each time
  QAction *m_openRecordingAction = nullptr;
  RecordingJob *m_recordingJob = nullptr;  // while a recording is being decoded
  QStringList m_recordingsWaiting;         // to open once the one being decoded is done
  // The recordings opened, each with its records' display lines and times.
  QHash<QString, QList<std::pair<QString, double>>> m_recordingsOpened;
  QProgressDialog *m_recordingProgress = nullptr;
  ReceiverWindow *m_receiverWindow = nullptr;  // made on first use, then shown again
  PassesWindow *m_passesWindow = nullptr;      // made on first use, then shown again
  OrbitState *m_orbitState = nullptr;          // the station and element sets, made on first use
  ArchiveKeeper *m_archive = nullptr;
  HistoryWindow *m_historyWindow = nullptr;  // made on first use, then shown again
  Sharer *m_sharer = nullptr;
  SharingWindow *m_sharingWindow = nullptr;  // made on first use, then shown again
  bool m_addingHeardLines = false;           // from a recording or the receiver
  bool m_receiverSpeaks = false;             // the receiver says what became of its frame
};

}  // namespace varnock
