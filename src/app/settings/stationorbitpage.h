// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "Station and orbit" settings page: where the station is, where the element sets
// come from (a file or an address), which satellite and which frequency. It edits an
// OrbitSettings and says at once what is wrong with the station.

#include "app/shared/orbitstate.h"

#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace varnock {

class StationOrbitPage : public QWidget {
  Q_OBJECT

 public:
  explicit StationOrbitPage(QWidget *parent = nullptr);

  /// Shows `settings` in the page.
  void load(const OrbitSettings &settings);
  /// What the page shows now.
  OrbitSettings settings() const;
  /// Whether the page holds settings that can be used; `problem` says why not.
  bool isAcceptable(QString &problem) const;

 private:
  void createControls();
  void layOutControls();
  void checkStation();
  void chooseFile();
  void updateSourceControls();

  QLineEdit *m_stationEdit = nullptr;
  QLabel *m_stationCheck = nullptr;
  QRadioButton *m_fromFile = nullptr;
  QRadioButton *m_fromAddress = nullptr;
  QLineEdit *m_fileEdit = nullptr;
  QPushButton *m_browseButton = nullptr;
  QLineEdit *m_addressEdit = nullptr;
  QSpinBox *m_catalogueBox = nullptr;
  QDoubleSpinBox *m_beaconBox = nullptr;
};

}  // namespace varnock
