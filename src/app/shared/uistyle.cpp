// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/uistyle.h"

#include <QHash>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace varnock::ui {

namespace {

// Points at 96 DPI, the resolution the layout was drawn for.
int pixelsForPoints(qreal points) { return qRound(points * 96.0 / 72.0); }

// Each face is resolved once per size: resolving a family list costs a font-database
// look-up that every one of the window's dozens of boxes would otherwise repeat.
template <typename Make>
QFont cached(QHash<int, QFont> &cache, qreal points, Make make) {
  const int key = qRound(points * 100);
  auto found = cache.constFind(key);
  if (found == cache.constEnd()) found = cache.insert(key, make());
  return *found;
}

QFont makeFixedsysFont(qreal points) {
  // Fixedsys is a heavy screen font: a bold monospaced face reads the same way.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(pixelsForPoints(points));
  font.setBold(true);
  return font;
}

QFont makeCourierFont(qreal points) {
  // Liberation Mono has Courier New's metrics.
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(pixelsForPoints(points));
  return font;
}

QFont makeSansFont(qreal points, bool bold) {
  // Faces with Arial's metrics come closest to MS Sans Serif and keep the channel
  // names inside their labels; the desktop's sans font is the last resort.
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                    QStringLiteral("sans-serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelsForPoints(points));
  font.setBold(bold);
  return font;
}

}  // namespace

QColor ToColor(quint32 rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

QFont FixedsysFont(qreal points) {
  static QHash<int, QFont> cache;
  return cached(cache, points, [points] { return makeFixedsysFont(points); });
}

QFont CourierFont(qreal points) {
  static QHash<int, QFont> cache;
  return cached(cache, points, [points] { return makeCourierFont(points); });
}

QFont SansFont(qreal points, bool bold) {
  static QHash<int, QFont> regular;
  static QHash<int, QFont> heavy;
  return cached(bold ? heavy : regular, points, [=] { return makeSansFont(points, bold); });
}

void SetBackground(QWidget *widget, quint32 rgb) {
  const QColor colour = ToColor(rgb);
  QPalette palette = widget->palette();
  if (palette.color(QPalette::Base) == colour && palette.color(QPalette::Window) == colour) {
    return;
  }
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

void SetTextColour(QWidget *widget, quint32 rgb) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ToColor(rgb));
  widget->setPalette(palette);
}

}  // namespace varnock::ui

namespace varnock {

void SetTextIfChanged(QLineEdit *box, const QString &text) {
  if (box->text() != text) box->setText(text);
}

}  // namespace varnock
