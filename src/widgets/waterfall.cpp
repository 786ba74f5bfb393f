// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/waterfall.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace varnock {

namespace {

constexpr int ScaleHeight = 18;
// The time down the left side and the colours' levels down the right.
constexpr int TimeScaleWidth = 34;
constexpr int LevelScaleWidth = 44;
constexpr int LevelBarWidth = 10;
// The colours span this much above the noise floor.
constexpr float RangeDb = 45;

/// Dark blue through cyan and yellow to white: weak noise stays dark, a tone stands out.
const std::array<QRgb, 256> &colourScale() {
  static const std::array<QRgb, 256> Colours = [] {
    const std::array<QColor, 5> stops = {QColor(0, 0, 24), QColor(0, 40, 160), QColor(0, 190, 210),
                                         QColor(250, 230, 40), QColor(255, 255, 255)};
    std::array<QRgb, 256> colours{};
    for (int i = 0; i < 256; ++i) {
      const double at = i / 255.0 * (stops.size() - 1);
      const int low = std::min(int(at), int(stops.size()) - 2);
      const double t = at - low;
      const QColor &a = stops[std::size_t(low)];
      const QColor &b = stops[std::size_t(low) + 1];
      colours[std::size_t(i)] =
          qRgb(int(a.red() + t * (b.red() - a.red())), int(a.green() + t * (b.green() - a.green())),
               int(a.blue() + t * (b.blue() - a.blue())));
    }
    return colours;
  }();
  return Colours;
}

}  // namespace

Waterfall::Waterfall(int bins, double binHz, int history, double rowSeconds, QWidget *parent)
    : QWidget(parent),
      m_bins(bins),
      m_binHz(binHz),
      m_rowSeconds(rowSeconds),
      m_image(bins, history, QImage::Format_RGB32) {
  m_image.fill(colourScale()[0]);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setAccessibleName(QStringLiteral("Waterfall"));
  setToolTip(
      QStringLiteral("Click to listen at a pitch; right-click or Escape to listen anywhere."));
  setAccessibleDescription(
      QStringLiteral("The newest sound at the top; brighter is stronger. Left and Right move "
                     "the pitch listened at, with Shift faster; Escape listens anywhere."));
}

void Waterfall::addRow(std::span<const float> powerDb) {
  // The floor is the median bin, followed slowly so that a tone does not dim the rest.
  std::vector<float> sorted(powerDb.begin(), powerDb.end());
  if (sorted.empty()) return;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const float median = sorted[sorted.size() / 2];
  if (std::isfinite(median)) {
    m_floorDb = m_floorKnown ? m_floorDb + 0.05f * (median - m_floorDb) : median;
    m_floorKnown = true;
  }

  m_newest = (m_newest + m_image.height() - 1) % m_image.height();
  auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(m_newest));
  const auto &palette = colourScale();
  const auto low = float(levelRangeDb().first);
  for (int i = 0; i < m_bins; ++i) {
    const float db = i < int(powerDb.size()) ? powerDb[std::size_t(i)] : low;
    const float level = std::isfinite(db) ? (db - low) / RangeDb : 0.0f;
    line[i] = palette[std::size_t(std::clamp(int(level * 255), 0, 255))];
  }
  update();
}

void Waterfall::setTone(std::optional<double> pitchHz) {
  if (pitchHz == m_toneHz) return;
  m_toneHz = pitchHz;
  update();
}

void Waterfall::setOtherTones(std::vector<double> pitchesHz) {
  if (pitchesHz == m_otherTonesHz) return;
  m_otherTonesHz = std::move(pitchesHz);
  update();
}

void Waterfall::setFrameTone(std::optional<double> pitchHz) {
  if (pitchHz == m_frameToneHz) return;
  m_frameToneHz = pitchHz;
  update();
}

void Waterfall::setListenFrequency(std::optional<double> frequencyHz) {
  if (frequencyHz == m_listenHz) return;
  m_listenHz = frequencyHz;
  update();
  // Read out as a spin box's step is (accessibleinterfaces.cpp).
  QAccessibleValueChangeEvent changed(this, m_listenHz.value_or(0));
  QAccessible::updateAccessibility(&changed);
}

std::pair<double, double> Waterfall::levelRangeDb() const {
  // A little below the floor, so that the noise is dark rather than black.
  const double low = m_floorDb - 3;
  return {low, low + RangeDb};
}

QRect Waterfall::plotRect() const {
  return rect().adjusted(TimeScaleWidth, ScaleHeight, -LevelScaleWidth, 0);
}

double Waterfall::frequencyAt(int x) const {
  const QRect plot = plotRect();
  const double top = (m_bins - 1) * m_binHz;
  return std::clamp(double(x - plot.left()) / std::max(1, plot.width() - 1) * top, 0.0, top);
}

int Waterfall::xOf(double frequencyHz) const {
  const QRect plot = plotRect();
  return plot.left() +
         int(std::lround(frequencyHz / ((m_bins - 1) * m_binHz) * (plot.width() - 1)));
}

void Waterfall::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRect plot = plotRect();

  // The ring from the newest row down, in two pieces, scaled to the plot. Rows are
  // written upwards, so each piece is already in order.
  const int rows = m_image.height();
  const int newerRows = rows - m_newest;
  const double rowHeight = double(plot.height()) / rows;
  painter.drawImage(QRectF(plot.left(), plot.top(), plot.width(), newerRows * rowHeight), m_image,
                    QRectF(0, m_newest, m_bins, newerRows));
  if (m_newest > 0) {
    painter.drawImage(
        QRectF(plot.left(), plot.top() + newerRows * rowHeight, plot.width(), m_newest * rowHeight),
        m_image, QRectF(0, 0, m_bins, m_newest));
  }

  painter.fillRect(rect().adjusted(0, 0, 0, -plot.height()), palette().window());
  painter.fillRect(QRect(0, plot.top(), plot.left(), plot.height()), palette().window());
  painter.fillRect(QRect(plot.right() + 1, plot.top(), width() - plot.right() - 1, plot.height()),
                   palette().window());
  painter.setPen(palette().windowText().color());
  drawFrequencyScale(painter, plot);
  drawTimeScale(painter, plot);
  drawLevelScale(painter, plot);

  if (m_toneHz) {
    // The tone: a dashed white line with its pitch.
    const int x = xOf(*m_toneHz);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.drawText(x + 4, plot.top() + 14,
                     QStringLiteral("tone %1 Hz").arg(std::lround(*m_toneHz)));
  }
  // The other tones followed: dashed, in cyan, captioned lower down and each a line
  // below the last, so that captions side by side do not run into each other.
  painter.setPen(QPen(QColor(0, 220, 255), 1, Qt::DashLine));
  for (std::size_t i = 0; i < m_otherTonesHz.size(); ++i) {
    const int x = xOf(m_otherTonesHz[i]);
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.drawText(x + 4, plot.top() + 30 + 16 * int(i % 3),
                     QStringLiteral("tone %1 Hz").arg(std::lround(m_otherTonesHz[i])));
  }
  if (m_frameToneHz) {
    // The beacon whose frames are read: a green wedge on the top edge.
    const int x = xOf(*m_frameToneHz);
    const QColor green(64, 255, 96);
    painter.setPen(green);
    painter.setBrush(green);
    const QPoint wedge[] = {{x - 6, plot.top()}, {x + 6, plot.top()}, {x, plot.top() + 10}};
    painter.drawPolygon(wedge, 3);
    painter.setBrush(Qt::NoBrush);
    // Captioned to its left, where the tone's own caption is not, unless there is no room.
    const QString caption = QStringLiteral("frames at %1 Hz").arg(std::lround(*m_frameToneHz));
    const int left = x - 8 - painter.fontMetrics().horizontalAdvance(caption);
    if (left >= plot.left()) {
      painter.drawText(left, plot.top() + 14, caption);
    } else {
      painter.drawText(x + 8, plot.top() + 78, caption);
    }
  }
  if (m_listenHz) {
    // Where the decoder listens: a solid magenta line with a caption.
    const int x = xOf(*m_listenHz);
    painter.setPen(QPen(QColor(255, 64, 255), 2));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.drawText(x + 4, plot.bottom() - 6,
                     QStringLiteral("listening at %1 Hz").arg(std::lround(*m_listenHz)));
  }
}

void Waterfall::drawFrequencyScale(QPainter &painter, const QRect &plot) {
  // A tick every 250 Hz, a label every 500 Hz.
  const double top = (m_bins - 1) * m_binHz;
  for (int hz = 0; hz <= int(top); hz += 250) {
    const int x = xOf(hz);
    painter.drawLine(x, ScaleHeight - (hz % 500 == 0 ? 6 : 3), x, ScaleHeight - 1);
    if (hz % 500 != 0) continue;
    const QString label = hz == 0 ? QStringLiteral("0 Hz") : QString::number(hz);
    const int w = painter.fontMetrics().horizontalAdvance(label);
    painter.drawText(std::clamp(x - w / 2, plot.left(), plot.right() - w), ScaleHeight - 7, label);
  }
}

void Waterfall::drawTimeScale(QPainter &painter, const QRect &plot) {
  // Seconds ago, from the newest row at the top: a tick every second, a label every two.
  const double shown = secondsShown();
  if (shown <= 0) return;
  const int ascent = painter.fontMetrics().ascent();
  for (int second = 0; second <= int(shown); ++second) {
    const int y = plot.top() + int(std::lround(second / shown * (plot.height() - 1)));
    painter.drawLine(plot.left() - (second % 2 == 0 ? 6 : 3), y, plot.left() - 1, y);
    if (second % 2 != 0) continue;
    const QString label = second == 0 ? QStringLiteral("0 s") : QStringLiteral("-%1").arg(second);
    const int w = painter.fontMetrics().horizontalAdvance(label);
    const int baseline = std::clamp(y + ascent / 2, plot.top() + ascent, plot.bottom());
    painter.drawText(plot.left() - 8 - w, baseline, label);
  }
}

void Waterfall::drawLevelScale(QPainter &painter, const QRect &plot) {
  // The colours from the strongest at the top to the weakest, with their levels.
  const QRect bar(plot.right() + 4, plot.top(), LevelBarWidth, plot.height());
  const auto &colours = colourScale();
  for (int y = 0; y < bar.height(); ++y) {
    const int index = 255 - int(std::lround(255.0 * y / std::max(1, bar.height() - 1)));
    painter.setPen(QColor(colours[std::size_t(index)]));
    painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
  }
  painter.setPen(palette().windowText().color());
  const auto [low, high] = levelRangeDb();
  const int x = bar.right() + 3;
  const QFontMetrics metrics = painter.fontMetrics();
  painter.drawText(x, bar.top() + metrics.ascent(), QString::number(std::lround(high)));
  painter.drawText(x, bar.bottom(), QString::number(std::lround(low)));
  painter.drawText(x, bar.center().y() + metrics.ascent() / 2, QStringLiteral("dB"));
}

void Waterfall::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    Q_EMIT frequencyChosen(std::round(frequencyAt(event->position().toPoint().x()) / m_binHz) *
                           m_binHz);
  } else if (event->button() == Qt::RightButton) {
    Q_EMIT anywhereChosen();
  }
}

void Waterfall::keyPressEvent(QKeyEvent *event) {
  // From the keyboard: the arrows move the pitch 10 Hz (50 with Shift), from the tone
  // when none is chosen yet.
  const double step = event->modifiers() & Qt::ShiftModifier ? 50 : 10;
  const double from = m_listenHz.value_or(m_toneHz.value_or(800));
  switch (event->key()) {
    case Qt::Key_Left: Q_EMIT frequencyChosen(std::max(0.0, from - step)); return;
    case Qt::Key_Right:
      Q_EMIT frequencyChosen(std::min((m_bins - 1) * m_binHz, from + step));
      return;
    case Qt::Key_Escape:
      if (m_listenHz) {
        Q_EMIT anywhereChosen();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

void Waterfall::chooseFrequency(double frequencyHz) {
  Q_EMIT frequencyChosen(std::clamp(frequencyHz, 0.0, topFrequency()));
}

QString Waterfall::spokenListening() const {
  return m_listenHz ? QStringLiteral("Listening at %1 Hz").arg(std::lround(*m_listenHz))
                    : QStringLiteral("Listening anywhere");
}

bool Waterfall::event(QEvent *event) {
  // Escape is the window's (it closes it) unless a pitch is set, when it is ours.
  if (event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_listenHz) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace varnock
