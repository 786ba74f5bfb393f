// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QEvent;

namespace varnock {

/// Says a short notice to a screen reader, which a tip on screen does not reach: Orca
/// leaves tips unread unless asked. Nothing of it shows: it is an empty widget of no
/// size, present only in the accessibility tree.
///
/// Qt 6.4 has no announcement event, and its AT-SPI bridge drops Alert events. Name and
/// description changes do reach the bus, but carry the object rather than the new text,
/// and Orca reads them only for the focused control. What the bridge does forward is a
/// widget coming into view, as the "showing" state changing, and Orca speaks an object
/// of role notification when that happens, whatever has the focus, reading the labels
/// inside it (and keeps it in its list of notifications). So the notice is a notification
/// holding one label, the text.
class ScreenReaderNotice : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenReaderNotice(QWidget *parent);

  /// Puts `text` in the notice and has it read.
  void announce(const QString &text);

  /// Announces the tips `widget` is given, each new one once: a tip that comes back
  /// unchanged, as the paste area's every keystroke sets it again, is not read again.
  void announceToolTipsOf(QWidget *widget);

  QString text() const;

 Q_SIGNALS:
  /// A notice went out to the screen readers.
  void announced(const QString &text);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *m_text = nullptr;
  QString m_lastToolTip;
};

/// The words of a notice, a label for screen readers only.
class NoticeText : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

}  // namespace varnock
