// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound from an input device, on a thread of its own, as mono blocks.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QThread;

namespace varnock {

class CaptureWorker;

/// The format to ask `device` for: mono 48 kHz floats or 16-bit samples where it takes
/// them, otherwise what it prefers (its channels are then mixed down).
QAudioFormat CaptureFormat(const QAudioDevice &device);

/// Bytes of `format` to mono samples, −1..1. `bytes` holds whole frames.
std::vector<float> MonoSamples(const QByteArray &bytes, const QAudioFormat &format);

/// Captures from one device while it exists. Each block read goes to `deliver` on the
/// capture's thread. Destroying it stops the device and waits for the thread.
class AudioCapture : public QObject {
  Q_OBJECT

 public:
  AudioCapture(const QAudioDevice &device, const QAudioFormat &format,
               std::function<void(std::vector<float>)> deliver, QObject *parent = nullptr);
  ~AudioCapture() override;

 Q_SIGNALS:
  /// The device could not be opened or stopped giving sound: why, for a person.
  void failed(const QString &message);

 private:
  QThread *m_thread = nullptr;
  CaptureWorker *m_worker = nullptr;
};

}  // namespace varnock
