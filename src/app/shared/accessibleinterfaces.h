// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screen readers get for the controls whose Qt defaults say too little or the wrong
// thing: the value boxes, the charts, the About window's links and the spoken notices.
// Qt asks the installed factories for each object's accessible interface, the last one
// installed first; ours answers for these controls and leaves every other to Qt.

class QLineEdit;
class QObject;
class QString;

namespace varnock {

/// Has `object` read through our interface. Installs our factory the first time. Qt
/// keeps an object's interface once made, so one it made before (a screen reader
/// already listening while the window was being built) is dropped for ours.
void UseOwnAccessibleInterface(QObject *object);

/// Has a read-only box read `text` rather than the bare text it shows; its accessible
/// value and the text a screen reader reads are `text`.
void SetSpokenText(QLineEdit *box, const QString &text);

/// What SetSpokenText last gave `box`.
QString SpokenText(const QLineEdit *box);

}  // namespace varnock
