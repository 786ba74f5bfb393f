// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/screenreadernotice.h"

#include "app/shared/accessibleinterfaces.h"

#include <QAccessible>
#include <QEvent>

namespace varnock {

ScreenReaderNotice::ScreenReaderNotice(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ScreenReaderNotice"));
  // An explicit size of nothing: a widget never resized would grow to a default one
  // when shown.
  setGeometry(0, 0, 0, 0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // No name: Orca says the role, "notification", and then the words; a name would be said
  // between them on every notice.
  m_text = new NoticeText(this);
  m_text->setGeometry(0, 0, 0, 0);
  UseOwnAccessibleInterface(this);
  UseOwnAccessibleInterface(m_text);
  hide();
}

void ScreenReaderNotice::announce(const QString &text) {
  m_text->setAccessibleName(text);
  // The first notice shows the widget, and Qt reports that by itself. The notice then
  // stays up: hiding it again would make an older Orca, which reads a notification
  // whether it comes or goes, read it a second time.
  if (isHidden()) {
    show();
  } else {
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
  Q_EMIT announced(text);
}

void ScreenReaderNotice::announceToolTipsOf(QWidget *widget) {
  m_lastToolTip = widget->toolTip();
  widget->installEventFilter(this);
}

QString ScreenReaderNotice::text() const { return m_text->accessibleName(); }

bool ScreenReaderNotice::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
    const QString toolTip = static_cast<QWidget *>(watched)->toolTip();
    if (toolTip != m_lastToolTip && !toolTip.isEmpty()) announce(toolTip);
    m_lastToolTip = toolTip;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace varnock
