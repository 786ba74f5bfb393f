// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>

class QKeyEvent;

namespace varnock {

/// The record selector: a horizontal scroll bar with a fixed minimum of 1 whose maximum
/// may fall below it. QScrollBar alone would then drop its minimum and jump to 0; here a
/// maximum below the minimum spans the two (a maximum of 0 gives 0..1), and a position
/// outside a new range moves to the nearest value inside it.
///
/// positionChanged reports finished moves only: each arrow or page step, a dragged thumb
/// once on release, and a move forced by a new maximum. Right steps on to the next record
/// and Left back, as the arrows at its ends do.
class RecordSelector : public QScrollBar {
  Q_OBJECT

 public:
  static constexpr int Minimum = 1;

  explicit RecordSelector(QWidget *parent = nullptr);

  /// Sets the maximum, a 16-bit value that may lie below Minimum.
  void setSelectorMaximum(int maximum);

  /// What a screen reader says for it: "Record 2 of 5", or "No records".
  QString spokenPosition() const;

 Q_SIGNALS:
  void positionChanged(int position);
  /// A key asked to step past an end; the position stays.
  void stepRefused();

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool m_applyingRange = false;
  int m_maximum = 0;
};

}  // namespace varnock
