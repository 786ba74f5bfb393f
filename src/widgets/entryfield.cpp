// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/entryfield.h"

#include "beaconframe.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace varnock {

bool IsCutNumberCharacter(QChar c) {
  // The groups' characters in either case; full stop and underscore, which a CW reader
  // writes for what it did not catch; Backspace, Tab and Delete.
  static constexpr char16_t Others[] = {u'.', u'_', 8, 9, 127};
  return beacon::GroupAlphabet.contains(c.toUpper()) ||
         std::find(std::begin(Others), std::end(Others), c.unicode()) != std::end(Others);
}

namespace {
// X11 and Wayland hand over Ctrl+letter as its control character (Ctrl+V as 22); where a
// platform hands over the bare letter, turn it into the control character the key makes.
QString producedText(const QKeyEvent &event) {
  QString text = event.text();
  const bool control = event.modifiers().testFlag(Qt::ControlModifier) &&
                       !event.modifiers().testFlag(Qt::AltModifier);
  if (control && text.size() == 1 && text[0].isLetter() && text[0].unicode() < 0x80) {
    text[0] = QChar(text[0].toUpper().unicode() & 0x1F);
  }
  return text;
}
}  // namespace

EntryField::EntryField(QWidget *parent) : QLineEdit(parent) {}

void EntryField::keyPressEvent(QKeyEvent *event) {
  // Judge the characters the key produces. Keys that produce none (arrows, Home, Shift)
  // pass; a control character such as Ctrl+V's 22 is a character and is refused.
  if (m_cutNumberFilter) {
    const QString typed = producedText(*event);
    if (!std::all_of(typed.begin(), typed.end(), IsCutNumberCharacter)) {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void EntryField::inputMethodEvent(QInputMethodEvent *event) {
  // Compose and dead keys, IBus and Fcitx commit text without a key press: each committed
  // character is judged as a typed one. What is still being composed is only shown.
  const QString committed = event->commitString();
  if (!m_cutNumberFilter || std::all_of(committed.begin(), committed.end(), IsCutNumberCharacter)) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QString kept;
  std::copy_if(committed.begin(), committed.end(), std::back_inserter(kept), IsCutNumberCharacter);
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
  event->setAccepted(filtered.isAccepted());
}

void EntryField::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  // Coming back from another window or from a context menu is not moving into the
  // field; clearing it then would also throw away what the menu just pasted.
  const bool returning =
      event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
  if (returning && m_focusedBefore) return;
  m_focusedBefore = true;
  Q_EMIT focusGained();
}

}  // namespace varnock
