// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window. It owns every control (through Qt's parent chain) and the run's only
// state, the record store; what the controls show comes from the core:
//
//   paste area Text3 ──► ParseTelemetry ──► record store, entry fields Text1(0..12)
//   entry field change ──► DecodeField (core) ──► field colour, value box Text2(i)
//   record selector HScroll1 ──► ShowRecord ──► entry fields
//   chart selector Option1(k) ──► PlotChannel ──► chart MSChart1 (reads the store)
//   Save ──► report (core) ──► varnock_telem.txt     Info ──► About window Form2
//
// Setting an entry field's text runs its change handler inside setText, so the parse and
// the selector get fields decoded just by filling them. The handlers are named after the
// control and event they serve (Text1_Change, Command1_Click) and stay short: they read
// the controls, call the core and apply what it returns. Building the controls lives in
// form1_build.cpp, the entry row's handlers in form1_handlers.cpp, the records' in
// form1_records.cpp, the chart's in form1_chart.cpp and the report in form1_report.cpp.

#include "decoding/channels.h"
#include "records/recordstore.h"

#include <QMainWindow>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace varnock {

class ChannelChart;
class EntryField;
class Form2;
class RecordSelector;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit Form1(QWidget *parent = nullptr);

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

  // Handlers.
  void Text1_Change(ChannelIndex i);
  void Text1_GotFocus(ChannelIndex i);
  void Command1_Click();
  void MnuFileExit_Click();
  void Text3_Change();
  void HScroll1_Change(int position);

  void ParseTelemetry();
  void EndOfParseUpdate();
  void ShowRecord(int slot);
  void writePositionIndicator(int position);

  void Option1_Click(ChannelIndex k);
  void SelectChartChannel(ChannelIndex k);
  void PlotChannel(ChannelIndex k);

  void Save_Click();
  void SaveReport();
  void MenuInfo_Click();

  QChar m_decimalSeparator;
  RecordStore m_store;

  QPlainTextEdit *m_text3 = nullptr;
  QGroupBox *m_frame1 = nullptr;
  QGroupBox *m_frame2 = nullptr;
  QGroupBox *m_frame3 = nullptr;
  std::array<EntryField *, ChannelCount> m_text1{};
  std::array<QLineEdit *, ChannelCount> m_text2{};
  std::array<QLabel *, ChannelCount> m_label2{};
  std::array<QLabel *, ChannelCount> m_label3{};        // channels 2..12
  std::array<QRadioButton *, ChannelCount> m_option1{};  // channels 2..12
  std::array<QLineEdit *, 5> m_markers{};
  QPushButton *m_command1 = nullptr;
  RecordSelector *m_hscroll1 = nullptr;
  QLineEdit *m_text4 = nullptr;
  QPushButton *m_save = nullptr;
  ChannelChart *m_chart = nullptr;
  Form2 *m_form2 = nullptr;  // made on first use, then shown again each time
};

}  // namespace varnock
