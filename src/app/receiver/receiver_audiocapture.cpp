// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_audiocapture.h"

#include "app/receiver/receiver_pulseloop.h"

#include <pulse/error.h>
#include <pulse/stream.h>

#include <cstring>

namespace varnock {

namespace {
// Records one sound input through PulseAudio and passes it on as blocks of floats. Control runs
// through callbacks on the loop's thread: a ready connection opens the stream, the stream's state
// sets m_streaming, and arriving sound is copied and delivered there. Lost connections and streams
// meet in ended(), and fail() lets only the first message out. The destructor takes the loop's
// lock to dismantle the stream, then stops the thread.
const pa_sample_spec CaptureSpec{PA_SAMPLE_FLOAT32NE, CaptureRateHz, 1};

// The server hands sound over in pieces of about this length: short enough that the
// waterfall moves smoothly, long enough that the thread wakes only 50 times a second.
constexpr pa_usec_t FragmentUs = 20000;
}  // namespace

AudioCapture::AudioCapture(const QByteArray &inputId,
                           std::function<void(std::vector<float>)> deliver, QObject *parent)
    : QObject(parent),
      m_pulse(std::make_unique<PulseLoop>("Varnock receiver")),
      m_inputId(inputId),
      m_deliver(std::move(deliver)) {
  if (!m_pulse->connect([this](pa_context_state_t state) { onConnectionState(int(state)); })) {
    // connect() has released its own lock by now, and the loop's thread also uses m_failed.
    const PulseLoop::Lock lock(*m_pulse);
    fail(QStringLiteral("The sound input could not be opened: no sound server is running."));
  }
}

AudioCapture::~AudioCapture() {
  {
    const PulseLoop::Lock lock(*m_pulse);
    if (m_stream) {
      pa_stream_set_state_callback(m_stream, nullptr, nullptr);
      pa_stream_set_read_callback(m_stream, nullptr, nullptr);
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
      m_stream = nullptr;
    }
    m_failed = true;  // nothing more is said from here
  }
  // A change of the connection's state may still be under way on the loop's thread, and
  // reaches the connection through m_pulse: the thread ends while m_pulse is good.
  m_pulse->stop();
}

void AudioCapture::onConnectionState(int state) {
  switch (pa_context_state_t(state)) {
    case PA_CONTEXT_READY: openStream(); return;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: ended(); return;
    default: return;
  }
}

void AudioCapture::openStream() {
  m_stream = pa_stream_new(m_pulse->context(), "Receiver", &CaptureSpec, nullptr);
  if (!m_stream) {
    fail(openFailure());
    return;
  }
  pa_stream_set_state_callback(
      m_stream,
      [](pa_stream *stream, void *self) {
        static_cast<AudioCapture *>(self)->onStreamState(int(pa_stream_get_state(stream)));
      },
      this);
  pa_stream_set_read_callback(
      m_stream, [](pa_stream *, size_t, void *self) { static_cast<AudioCapture *>(self)->read(); },
      this);
  pa_buffer_attr buffer{};
  buffer.maxlength = uint32_t(-1);
  // 20 ms at 48000 mono floats a second is 960 samples, or 3840 bytes.
  buffer.fragsize = uint32_t(pa_usec_to_bytes(FragmentUs, &CaptureSpec));
  // A null name leaves the choice of input to the server.
  const char *input = m_inputId.isEmpty() ? nullptr : m_inputId.constData();
  if (pa_stream_connect_record(m_stream, input, &buffer, PA_STREAM_ADJUST_LATENCY) < 0) {
    fail(openFailure());
  }
}

void AudioCapture::onStreamState(int state) {
  switch (pa_stream_state_t(state)) {
    case PA_STREAM_READY: m_streaming = true; return;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: ended(); return;
    default: return;
  }
}

void AudioCapture::read() {
  const void *data = nullptr;
  size_t bytes = 0;
  while (pa_stream_readable_size(m_stream) > 0) {
    // Zero bytes means nothing was peeked, so there is nothing to drop either.
    if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) return;
    const size_t count = bytes / sizeof(float);
    std::vector<float> block(count, 0.0f);  // a hole in the sound stays silent
    if (data) std::memcpy(block.data(), data, count * sizeof(float));
    // Drop only after copying, since it gives up the peeked memory; a hole must be dropped too, or
    // the next peek returns it again.
    pa_stream_drop(m_stream);
    m_deliver(std::move(block));
  }
}

void AudioCapture::ended() {
  // Never having been ready makes this a failure to open, not a loss.
  if (!m_streaming) {
    fail(openFailure());
    return;
  }
  // The server ends the stream when its input is removed, and everything when it stops.
  fail(pa_context_get_state(m_pulse->context()) == PA_CONTEXT_READY
           ? QStringLiteral("The sound input went away while listening.")
           : QStringLiteral("The sound input went away while listening: the sound server "
                            "stopped."));
}

QString AudioCapture::openFailure() const {
  return QStringLiteral("The sound input could not be opened: %1.")
      .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_pulse->context()))));
}

void AudioCapture::fail(const QString &message) {
  // A dying server can end both stream and connection; the second report stops here.
  if (m_failed) return;
  m_failed = true;
  // From the loop's thread this is queued, so the signal is emitted on the object's own thread.
  QMetaObject::invokeMethod(this, [this, message] { Q_EMIT failed(message); });
}

}  // namespace varnock
