// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A connection to the PulseAudio server (or PipeWire's PulseAudio service) with a main
// loop on a thread of its own. The receiver talks to the server directly rather than
// through Qt Multimedia: Qt 6.4 tries to reach a server it has lost once, three seconds
// later, and never again, so a restarted sound server left listening dead until the
// program was restarted.

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <functional>

namespace varnock {

class PulseLoop {
 public:
  /// Starts the loop's thread; `clientName` is what the server's tools list.
  explicit PulseLoop(const char *clientName);
  /// Stops the thread first (stop()): no callback runs during or after.
  ~PulseLoop();
  PulseLoop(const PulseLoop &) = delete;
  PulseLoop &operator=(const PulseLoop &) = delete;

  /// Connects anew, dropping any earlier connection; never starts a server. Each change
  /// of the connection's state goes to `stateChanged` on the loop's thread. False if the
  /// attempt failed at once (no server there).
  bool connect(std::function<void(pa_context_state_t)> stateChanged);
  /// Ends the loop's thread, waiting for a callback under way to return; no callback runs
  /// after. For an owner whose callbacks reach it through the pointer it keeps to this
  /// loop: that pointer must stay good until the thread is gone.
  void stop();

  /// The connection; touched only on the loop's thread or under a `Lock`.
  pa_context *context() const { return m_context; }

  /// Held while another thread touches the connection or its streams.
  class Lock {
   public:
    explicit Lock(const PulseLoop &pulse) : m_loop(pulse.m_loop) {
      pa_threaded_mainloop_lock(m_loop);
    }
    ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

   private:
    pa_threaded_mainloop *m_loop;
  };

 private:
  void dropContext();

  const char *m_clientName;
  pa_threaded_mainloop *m_loop = nullptr;
  bool m_stopped = false;
  pa_context *m_context = nullptr;
  std::function<void(pa_context_state_t)> m_stateChanged;
};

}  // namespace varnock
