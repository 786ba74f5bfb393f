// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/placebeside.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace varnock {

namespace {
/// Room left between the two windows, in pixels.
constexpr int Gap = 8;
}  // namespace

QRect PlaceBeside(const QRect &owner, QSize size, QSize minimumSize, const QRect &screen) {
  // The room either side of the owner, gap left out.
  const int roomRight = screen.right() - owner.right() - Gap;
  const int roomLeft = owner.left() - screen.left() - Gap;
  const bool right =
      roomRight >= size.width() || (roomLeft < size.width() && roomRight >= roomLeft);
  const int room = right ? roomRight : roomLeft;
  const int width = room >= size.width() ? size.width() : std::max(room, minimumSize.width());
  const int height = std::min(size.height(), std::max(screen.height(), minimumSize.height()));
  int x = right ? owner.right() + 1 + Gap : owner.left() - Gap - width;
  // Where even the narrowest does not fit, it covers what it must of the owner.
  x = std::max(screen.left(), std::min(x, screen.right() + 1 - width));
  const int y = std::max(screen.top(), std::min(owner.top(), screen.bottom() + 1 - height));
  return {x, y, width, height};
}

void MoveBeside(QWidget *window, const QWidget *owner) {
  // The window has no frame before it is shown; the owner's frame stands in for it.
  const QRect inner = owner->geometry();
  const QRect outer = owner->frameGeometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  const QRect placed =
      PlaceBeside(outer, window->size().grownBy(frame), window->minimumSizeHint().grownBy(frame),
                  owner->screen()->availableGeometry());
  window->resize(placed.size().shrunkBy(frame));
  window->move(placed.topLeft());
}

}  // namespace varnock
