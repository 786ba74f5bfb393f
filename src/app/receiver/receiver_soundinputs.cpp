// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_soundinputs.h"

#include "app/receiver/receiver_pulseloop.h"

#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace varnock {

namespace {
// How long after losing the server it is looked for again. A failed attempt costs one
// refused connection on a local socket.
constexpr int RetryMs = 1000;
}  // namespace

SoundInputWatcher::SoundInputWatcher(QObject *parent)
    : QObject(parent), m_pulse(std::make_unique<PulseLoop>("Varnock")) {
  m_retry = new QTimer(this);
  m_retry->setSingleShot(true);
  m_retry->setInterval(RetryMs);
  QObject::connect(m_retry, &QTimer::timeout, this, &SoundInputWatcher::connectToServer);
  connectToServer();
}

// The loop's thread reaches this watcher's connection through m_pulse, from the server's
// announcements of inputs coming and going: it must end while m_pulse still points at the
// loop, and before the members it writes to go.
SoundInputWatcher::~SoundInputWatcher() { m_pulse->stop(); }

void SoundInputWatcher::connectToServer() {
  const bool started =
      m_pulse->connect([this](pa_context_state_t state) { onStateChanged(int(state)); });
  if (started) return;
  publish({}, {});
  m_retry->start();
}

void SoundInputWatcher::onStateChanged(int state) {
  switch (pa_context_state_t(state)) {
    case PA_CONTEXT_READY: {
      pa_context *context = m_pulse->context();
      pa_context_set_subscribe_callback(
          context,
          [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
            static_cast<SoundInputWatcher *>(self)->requestInputs();
          },
          this);
      const auto mask =
          pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
      if (pa_operation *op = pa_context_subscribe(context, mask, nullptr, nullptr)) {
        pa_operation_unref(op);
      }
      requestInputs();
      return;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      // The server is gone: nothing can be listened to until it is back.
      QMetaObject::invokeMethod(this, [this] {
        publish({}, {});
        m_retry->start();
      });
      return;
    default: return;
  }
}

void SoundInputWatcher::requestInputs() {
  // The server's default first, then its inputs; the list goes out when both are in.
  pa_operation *op = pa_context_get_server_info(
      m_pulse->context(),
      [](pa_context *context, const pa_server_info *info, void *data) {
        auto *self = static_cast<SoundInputWatcher *>(data);
        self->m_gatheringDefault = info && info->default_source_name
                                       ? QByteArray(info->default_source_name)
                                       : QByteArray();
        pa_operation *sources = pa_context_get_source_info_list(
            context,
            [](pa_context *, const pa_source_info *source, int last, void *data) {
              auto *self = static_cast<SoundInputWatcher *>(data);
              if (last == 0 && source) {
                if (source->monitor_of_sink == PA_INVALID_INDEX) {
                  self->m_gathering.append(
                      {QByteArray(source->name), QString::fromUtf8(source->description)});
                }
                return;
              }
              // Requests are answered in the order made, so a list never mixes two.
              QMetaObject::invokeMethod(
                  self, [self, inputs = self->m_gathering, chosen = self->m_gatheringDefault] {
                    self->publish(inputs, chosen);
                  });
              self->m_gathering.clear();
            },
            self);
        if (sources) pa_operation_unref(sources);
      },
      this);
  if (op) pa_operation_unref(op);
}

void SoundInputWatcher::publish(QList<SoundInput> inputs, QByteArray defaultInput) {
  if (m_known && inputs == m_inputs && defaultInput == m_defaultInput) return;
  m_known = true;
  m_inputs = std::move(inputs);
  m_defaultInput = std::move(defaultInput);
  Q_EMIT changed();
}

}  // namespace varnock
