// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The look shared by both windows: the nearest Linux fonts to the original ones, sized in
// pixels so that text fits the twip geometry whatever DPI the desktop reports, and the
// palette colours.

#include <QColor>
#include <QFont>

class QWidget;

namespace varnock::ui {

QColor toColor(quint32 rgb);

/// The monospaced font that stands in for "Fixedsys".
QFont fixedsysFont(qreal points);
/// The monospaced font that stands in for "Courier New".
QFont courierFont(qreal points);
/// The standard sans font that stands in for "MS Sans Serif".
QFont sansFont(qreal points, bool bold = false);

/// Background of a text box (its base) or of a label, frame or window.
void setBackground(QWidget *widget, quint32 rgb);
void setTextColour(QWidget *widget, quint32 rgb);

}  // namespace varnock::ui

class QLineEdit;

namespace varnock {

/// Sets a box's text only when it differs: QLineEdit lays its text out again even for
/// the same text, and a change handler has nothing to do then.
void setTextIfChanged(QLineEdit *box, const QString &text);

}  // namespace varnock
