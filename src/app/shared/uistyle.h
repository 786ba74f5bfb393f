// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The look shared by both windows: the nearest Linux fonts to the original ones, sized in
// pixels so that text fits the twip geometry whatever DPI the desktop reports, and the
// palette colours.

#include <QColor>
#include <QFont>

class QWidget;

namespace varnock::ui {

QColor ToColor(quint32 rgb);

/// The monospaced font that stands in for "Fixedsys".
QFont FixedsysFont(qreal points);
/// The monospaced font that stands in for "Courier New".
QFont CourierFont(qreal points);
/// The standard sans font that stands in for "MS Sans Serif".
QFont SansFont(qreal points, bool bold = false);

/// Background of a text box (its base) or of a label, frame or window.
void SetBackground(QWidget *widget, quint32 rgb);
void SetTextColour(QWidget *widget, quint32 rgb);

}  // namespace varnock::ui

class QLineEdit;

namespace varnock {

/// Sets a box's text only when it differs: QLineEdit lays its text out again even for
/// the same text, and a change handler has nothing to do then.
void SetTextIfChanged(QLineEdit *box, const QString &text);

}  // namespace varnock
