// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace varnock {

/// Where a window of `size` (its frame included) goes beside `owner` (its frame) on a
/// screen whose free area is `screen`: to its right, or else to its left, where it
/// fits; where it fits on neither side, narrowed to the wider room, down to
/// `minimumSize`; where even that does not fit, on the side with more room, as far from
/// the owner as the screen allows. Its top is level with the owner's, within the screen.
QRect PlaceBeside(const QRect &owner, QSize size, QSize minimumSize, const QRect &screen);

/// Moves and sizes `window`, not yet shown, beside `owner` on the owner's screen.
void MoveBeside(QWidget *window, const QWidget *owner);

}  // namespace varnock
