// SPDX-License-Identifier: GPL-3.0-or-later
// Listening to a receiver: one receiver window, whose frames become records as they are
// heard.
#include "app/mainwindow/mainwindow.h"
#include "app/passes/passeswindow.h"
#include "app/receiver/receiverwindow.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/orbitstate.h"
#include "app/shared/placebeside.h"

namespace varnock {

void MainWindow::showReceiverWindow() {
  if (!m_receiverWindow) {
    m_receiverWindow = new ReceiverWindow(this);
    m_receiverWindow->showSatellite(orbitState());
    connect(m_receiverWindow, &ReceiverWindow::frameHeard, this,
            [this](const QString &line, const FromSound &sound) {
              // In the archive before it is shown.
              m_archive->storeHeard(line, sound);
              const int before = m_store.recordCount();
              m_receiverSpeaks = true;
              appendHeardLines({{line, sound}});
              m_receiverSpeaks = false;
              if (m_store.recordCount() == before) m_receiverWindow->frameNotKept();
            });
    // Beside this window, where both can be seen, not over it.
    MoveBeside(m_receiverWindow, this);
  }
  m_receiverWindow->show();
  m_receiverWindow->raise();
  m_receiverWindow->activateWindow();
}

OrbitState *MainWindow::orbitState() {
  if (!m_orbitState) {
    m_orbitState = new OrbitState(this);
    m_orbitState->reload();
  }
  return m_orbitState;
}

void MainWindow::showPassesWindow() {
  if (!m_passesWindow) m_passesWindow = new PassesWindow(orbitState(), this);
  m_passesWindow->show();
  m_passesWindow->raise();
  m_passesWindow->activateWindow();
}

}  // namespace varnock
