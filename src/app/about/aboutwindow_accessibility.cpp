// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers say for the About window.
#include "app/about/aboutwindow.h"
#include "app/shared/accessibleinterfaces.h"
#include "widgets/linklabel.h"

#include <QLabel>

namespace varnock {

void AboutWindow::describeControls(QLabel *picture, LinkLabel *homepage, LinkLabel *mail) {
  // On screen the title keeps its blank; read aloud, a blank says nothing.
  setAccessibleName(windowTitle().trimmed());
  picture->setAccessibleName(QStringLiteral("Varnock: a small satellite over the Earth"));
  // The links read as the addresses they show; these say where pressing one leads.
  homepage->setAccessibleDescription(QStringLiteral("Opens the homepage in the web browser"));
  mail->setAccessibleDescription(QStringLiteral("Starts an e-mail to this address"));
  UseOwnAccessibleInterface(homepage);
  UseOwnAccessibleInterface(mail);
}

}  // namespace varnock
