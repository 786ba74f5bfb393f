// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;

namespace varnock {

/// True for the characters a cut-number field takes from the keyboard: 4 and 6, the
/// letters A B D E N T U V in either case, full stop, underscore, Backspace, Tab and DEL.
bool IsCutNumberCharacter(QChar c);

/// One entry field of the code row. It can refuse characters outside the cut-number set,
/// typed or committed by an input method (pasting stays free), and it reports when the
/// user moves into it.
class EntryField : public QLineEdit {
  Q_OBJECT

 public:
  explicit EntryField(QWidget *parent = nullptr);

  void setCutNumberFilter(bool on) { m_cutNumberFilter = on; }
  bool cutNumberFilter() const { return m_cutNumberFilter; }

 Q_SIGNALS:
  /// The user moved into the field (a click, Tab, or the focus at start); the window
  /// coming back to the front does not count.
  void focusGained();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

 private:
  bool m_cutNumberFilter = false;
  bool m_focusedBefore = false;
};

}  // namespace varnock
