// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Both fixed windows lay out their controls in twips (1/1440 inch), as left, top, width,
// height relative to the parent, in a table of their own. ToPixels() is the one place
// twips become pixels.

#include <QRect>
#include <QString>

namespace varnock::geometry {

/// A rectangle in twips.
struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

/// 15 twips to a pixel at 96 DPI; Qt scales the pixels on high-DPI screens.
inline constexpr int TwipsPerPixel = 15;

constexpr int ToPixels(int twips) { return twips / TwipsPerPixel; }
constexpr QRect ToPixels(Twips t) {
  return {ToPixels(t.left), ToPixels(t.top), ToPixels(t.width), ToPixels(t.height)};
}

/// Names a control and puts it at its place in its parent.
template <typename Widget>
Widget *Place(Widget *widget, const QString &objectName, Twips rect) {
  widget->setObjectName(objectName);
  widget->setGeometry(ToPixels(rect));
  return widget;
}

}  // namespace varnock::geometry
