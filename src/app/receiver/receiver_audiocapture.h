// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound from one of the server's inputs, on a thread of its own, as mono blocks.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct pa_stream;

namespace varnock {

class PulseLoop;

/// The rate the server is asked for; it converts from whatever the device gives, and
/// mixes its channels down to one.
constexpr int CaptureRateHz = 48000;

/// Captures from one input while it exists. Each block read, mono samples −1..1 at
/// `CaptureRateHz`, goes to `deliver` on the capture's thread; a gap the server reports
/// in the sound arrives as silence of its length, so later times stay true. Destroying
/// it stops the capture at once, whatever the server is doing.
class AudioCapture : public QObject {
  Q_OBJECT

 public:
  AudioCapture(const QByteArray &inputId, std::function<void(std::vector<float>)> deliver,
               QObject *parent = nullptr);
  ~AudioCapture() override;

 Q_SIGNALS:
  /// The input could not be opened or stopped giving sound: why, for a person.
  void failed(const QString &message);

 private:
  // All on the loop's thread.
  void onConnectionState(int state);
  void openStream();
  void onStreamState(int state);
  void read();
  /// The connection or the stream ended: said as a failure to open, or as a loss.
  void ended();
  QString openFailure() const;
  void fail(const QString &message);

  std::unique_ptr<PulseLoop> m_pulse;
  QByteArray m_inputId;
  std::function<void(std::vector<float>)> m_deliver;
  pa_stream *m_stream = nullptr;
  bool m_streaming = false;  // the input was opened
  bool m_failed = false;     // said once
};

}  // namespace varnock
