// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The band as a waterfall: the newest spectrum on top, the tones the decoder follows, the
// one whose frames it reads and the pitch it was told to listen at marked on it.

#include <QImage>
#include <QWidget>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnock {

class Waterfall : public QWidget {
  Q_OBJECT

 public:
  /// `bins` rows of `binHz` from 0 Hz; `history` rows kept, each `rowSeconds` of sound.
  Waterfall(int bins, double binHz, int history, double rowSeconds, QWidget *parent = nullptr);

  /// The next row, dB; scrolls the rest down.
  void addRow(std::span<const float> powerDb);
  void setTone(std::optional<double> pitchHz);
  /// Other keyed signals the decoder follows as well, Hz.
  void setOtherTones(std::vector<double> pitchesHz);
  /// The pitch of the last frame read: the beacon whose frames are being read.
  void setFrameTone(std::optional<double> pitchHz);
  void setListenFrequency(std::optional<double> frequencyHz);
  std::optional<double> listenFrequency() const { return m_listenHz; }
  std::optional<double> tone() const { return m_toneHz; }
  const std::vector<double> &otherTones() const { return m_otherTonesHz; }
  /// Chooses a pitch as a click there would.
  void chooseFrequency(double frequencyHz);
  double topFrequency() const { return (m_bins - 1) * m_binHz; }
  /// What a screen reader says for it: "Listening at 810 Hz", or "Listening anywhere".
  QString spokenListening() const;
  /// The levels the colours span, dB against a full-scale sine in a bin: the darkest at
  /// the first, white at the second. They follow the noise floor.
  std::pair<double, double> levelRangeDb() const;
  /// Seconds of sound from the top row to the bottom one.
  double secondsShown() const { return m_image.height() * m_rowSeconds; }
  /// The pitch at widget x, and back.
  double frequencyAt(int x) const;
  int xOf(double frequencyHz) const;

  QSize sizeHint() const override { return {640, 260}; }
  QSize minimumSizeHint() const override { return {240, 120}; }

 Q_SIGNALS:
  /// A click (or the arrow keys) chose a pitch to listen at.
  void frequencyChosen(double frequencyHz);
  /// A right click (or Escape) asked to listen anywhere again.
  void anywhereChosen();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool event(QEvent *event) override;

 private:
  QRect plotRect() const;
  void drawFrequencyScale(QPainter &painter, const QRect &plot);
  void drawTimeScale(QPainter &painter, const QRect &plot);
  void drawLevelScale(QPainter &painter, const QRect &plot);

  int m_bins;
  double m_binHz;
  double m_rowSeconds;
  QImage m_image;  // a ring of rows; m_newest is the latest
  int m_newest = 0;
  float m_floorDb = -100;  // the noise floor the colours start from, followed slowly
  bool m_floorKnown = false;
  std::optional<double> m_toneHz;
  std::vector<double> m_otherTonesHz;
  std::optional<double> m_frameToneHz;
  std::optional<double> m_listenHz;
};

}  // namespace varnock
