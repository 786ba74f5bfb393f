// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_audiocapture.h"

#include <QAudioSource>
#include <QIODevice>
#include <QThread>

#include <cstring>

namespace varnock {

QAudioFormat CaptureFormat(const QAudioDevice &device) {
  QAudioFormat format;
  format.setSampleRate(48000);
  format.setChannelCount(1);
  for (const QAudioFormat::SampleFormat sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16}) {
    format.setSampleFormat(sampleFormat);
    if (device.isFormatSupported(format)) return format;
  }
  return device.preferredFormat();
}

std::vector<float> MonoSamples(const QByteArray &bytes, const QAudioFormat &format) {
  const int channels = std::max(1, format.channelCount());
  const int bytesPerFrame = format.bytesPerFrame();
  if (bytesPerFrame <= 0) return {};
  const qsizetype frames = bytes.size() / bytesPerFrame;
  std::vector<float> mono(std::size_t(frames), 0.0f);
  const char *data = bytes.constData();
  const int bytesPerSample = format.bytesPerSample();
  for (qsizetype f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      sum += format.normalizedSampleValue(data + (f * channels + c) * bytesPerSample);
    }
    mono[std::size_t(f)] = sum / float(channels);
  }
  return mono;
}

/// Lives on the capture's thread: the audio source and its reads belong there.
class CaptureWorker : public QObject {
  Q_OBJECT

 public:
  CaptureWorker(const QAudioDevice &device, const QAudioFormat &format,
                std::function<void(std::vector<float>)> deliver)
      : m_device(device), m_format(format), m_deliver(std::move(deliver)) {}

  void start() {
    m_source = new QAudioSource(m_device, m_format, this);
    // Room for a fifth of a second: enough to ride out a busy moment of this thread.
    m_source->setBufferSize(m_format.bytesForDuration(200000));
    connect(m_source, &QAudioSource::stateChanged, this, &CaptureWorker::stateChanged);
    m_io = m_source->start();
    if (!m_io) {
      Q_EMIT failed(openFailure());
      return;
    }
    connect(m_io, &QIODevice::readyRead, this, &CaptureWorker::read);
  }

  void stop() {
    if (!m_source) return;
    m_source->disconnect(this);
    m_source->stop();
    delete m_source;  // here, on the thread it was made on
    m_source = nullptr;
    m_io = nullptr;
  }

 Q_SIGNALS:
  void failed(const QString &message);

 private:
  static QString openFailure() {
    return QStringLiteral(
        "The sound input could not be opened: access was refused, or another program holds "
        "it.");
  }

  void read() {
    m_pending += m_io->readAll();
    const int bytesPerFrame = m_format.bytesPerFrame();
    const qsizetype whole = m_pending.size() - m_pending.size() % bytesPerFrame;
    if (whole == 0) return;
    m_deliver(MonoSamples(m_pending.first(whole), m_format));
    m_pending.remove(0, whole);
  }

  void stateChanged(QAudio::State state) {
    if (state != QAudio::StoppedState) return;
    switch (m_source->error()) {
      case QAudio::NoError: return;
      case QAudio::OpenError: Q_EMIT failed(openFailure()); return;
      case QAudio::IOError:
      case QAudio::UnderrunError:
      case QAudio::FatalError:
        Q_EMIT failed(QStringLiteral("The sound input went away while listening."));
        return;
    }
  }

  QAudioDevice m_device;
  QAudioFormat m_format;
  std::function<void(std::vector<float>)> m_deliver;
  QAudioSource *m_source = nullptr;
  QIODevice *m_io = nullptr;
  QByteArray m_pending;
};

AudioCapture::AudioCapture(const QAudioDevice &device, const QAudioFormat &format,
                           std::function<void(std::vector<float>)> deliver, QObject *parent)
    : QObject(parent) {
  m_thread = new QThread;
  m_thread->setObjectName(QStringLiteral("Capture"));
  m_worker = new CaptureWorker(device, format, std::move(deliver));
  m_worker->moveToThread(m_thread);
  connect(m_worker, &CaptureWorker::failed, this, &AudioCapture::failed);
  m_thread->start();
  QMetaObject::invokeMethod(m_worker, &CaptureWorker::start, Qt::QueuedConnection);
}

AudioCapture::~AudioCapture() {
  // The source is stopped on its own thread before the thread ends; the worker is then
  // deleted here, with nothing of it left on that thread.
  QMetaObject::invokeMethod(m_worker, &CaptureWorker::stop, Qt::BlockingQueuedConnection);
  m_thread->quit();
  m_thread->wait();
  delete m_worker;  // not parented: it lived on the thread that has just ended
  delete m_thread;
}

}  // namespace varnock

#include "receiver_audiocapture.moc"
