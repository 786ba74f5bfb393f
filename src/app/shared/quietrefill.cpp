// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/quietrefill.h"

#include <QAccessible>

namespace varnock {

namespace {

int openScopes = 0;
long heldBackCount = 0;
QAccessible::UpdateHandler outerHandler = nullptr;

bool isTextOrValueChange(QAccessible::Event type) {
  switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextAttributeChanged:
    case QAccessible::ValueChanged: return true;
    default: return false;
  }
}

void filter(QAccessibleEvent *event) {
  if (isTextOrValueChange(event->type())) {
    ++heldBackCount;
    return;
  }
  // The bridge ignores table model changes, and QAccessible::updateAccessibility has
  // already applied this one to its table: handing it on would apply it twice.
  if (event->type() == QAccessible::TableModelChanged) return;
  // Everything else goes on as if no handler were installed: to the handler there was
  // before, or to the platform's bridge.
  QAccessible::installUpdateHandler(outerHandler);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(filter);
}

}  // namespace

QuietRefill::QuietRefill() {
  if (openScopes++ == 0) outerHandler = QAccessible::installUpdateHandler(filter);
}

QuietRefill::~QuietRefill() {
  if (--openScopes == 0) QAccessible::installUpdateHandler(outerHandler);
}

bool QuietRefill::active() { return openScopes > 0; }

long QuietRefill::heldBack() { return heldBackCount; }

}  // namespace varnock
