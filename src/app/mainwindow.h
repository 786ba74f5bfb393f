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
//   Info ──► About window
//
// Setting a code field's text runs its change handler inside setText, so the parse and
// the selector get fields decoded just by filling them. The handlers stay short: they
// ask the core and apply what it returns; the window never reads its own boxes back as
// data, except the report, which carries what the panel shows. Building the controls
// lives in mainwindow_build.cpp, the entry row's handlers in mainwindow_entryrow.cpp,
// the records' in mainwindow_records.cpp, the chart's in mainwindow_chart.cpp and the
// report in mainwindow_report.cpp. The controls keep the old program's names as their
// objectName (Text1_3, Option1_7), where tests and screenshots find them.

#include "decoding/channels.h"
#include "records/recordstore.h"

#include <QMainWindow>

#include <array>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace varnock {

class ChannelChart;
class EntryField;
class AboutWindow;
class RecordSelector;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget *parent = nullptr);

  const RecordStore &records() const { return m_store; }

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
  void endOfParseUpdate();
  void recordSelectorMoved(int position);
  void writePositionIndicator(int position);
  void ShowRecord(int slot);

  // The chart and the report.
  void SelectChartChannel(ChannelIndex k);
  void PlotChannel(ChannelIndex k);
  void SaveReport();

  QChar m_decimalSeparator;
  RecordStore m_store;

  QPlainTextEdit *m_pasteArea = nullptr;
  std::array<EntryField *, ChannelCount> m_codeFields{};
  std::array<QLineEdit *, 5> m_markers{};  // BJ1SA and the four XW
  QPushButton *m_clearButton = nullptr;
  std::array<QLineEdit *, ChannelCount> m_valueBoxes{};
  std::array<QRadioButton *, ChannelCount> m_chartSelectors{};  // channels 2..12
  QGroupBox *m_chartFrame = nullptr;
  ChannelChart *m_chart = nullptr;
  RecordSelector *m_recordSelector = nullptr;
  QLineEdit *m_positionIndicator = nullptr;
  QPushButton *m_saveButton = nullptr;
  AboutWindow *m_aboutWindow = nullptr;  // made on first use, then shown again each time
};

}  // namespace varnock
