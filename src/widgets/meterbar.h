// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace varnock {

/// A reading drawn as a progress bar with its text on it (the level in dBFS, the SNR in
/// dB), redrawn as often as it changes. To a screen reader it is a label whose name is
/// the reading, changed at most once a second by the window that owns it: a
/// progress bar would be announced in percent every few seconds, and a change on every
/// update would flood the accessibility bus.
class MeterBar : public QWidget {
  Q_OBJECT

 public:
  MeterBar(int minimum, int maximum, QWidget *parent = nullptr);

  /// The bar's length and the text drawn on it.
  void setReading(int value, const QString &text);
  int value() const { return m_value; }
  QString text() const { return m_text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int m_minimum;
  int m_maximum;
  int m_value;
  QString m_text;
};

}  // namespace varnock
