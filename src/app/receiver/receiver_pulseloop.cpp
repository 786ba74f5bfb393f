// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_pulseloop.h"

#include <pulse/subscribe.h>

namespace varnock {

PulseLoop::PulseLoop(const char *clientName)
    : m_clientName(clientName), m_loop(pa_threaded_mainloop_new()) {
  pa_threaded_mainloop_start(m_loop);
}

PulseLoop::~PulseLoop() {
  stop();
  // The thread has ended: what is left is ours alone, and nothing here waits on the
  // server, so a hung server cannot hold up the window.
  dropContext();
  pa_threaded_mainloop_free(m_loop);
}

void PulseLoop::stop() {
  if (m_stopped) return;
  pa_threaded_mainloop_stop(m_loop);
  m_stopped = true;
}

void PulseLoop::dropContext() {
  if (!m_context) return;
  pa_context_set_state_callback(m_context, nullptr, nullptr);
  pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
  pa_context_disconnect(m_context);
  pa_context_unref(m_context);
  m_context = nullptr;
}

bool PulseLoop::connect(std::function<void(pa_context_state_t)> stateChanged) {
  const Lock lock(*this);
  dropContext();
  m_stateChanged = std::move(stateChanged);
  m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_clientName);
  if (!m_context) return false;
  pa_context_set_state_callback(
      m_context,
      [](pa_context *context, void *self) {
        static_cast<PulseLoop *>(self)->m_stateChanged(pa_context_get_state(context));
      },
      this);
  // The user's desktop starts the server; a program that starts one behind its back at
  // every retry would only hide that it is gone.
  return pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

}  // namespace varnock
