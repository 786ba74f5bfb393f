// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound from an SDR program over UDP (audio/input/udpsound.h), on a thread of its own, as
// mono blocks: the receiver's other input beside the sound server's.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace varnock {

namespace audio::input {
class UdpSound;
}

class UdpCapture : public QObject {
  Q_OBJECT

 public:
  /// The rate the sound comes at.
  static constexpr double RateHz = 48000;

  /// Listens on `port` of this computer (`everyNetwork` false) or of every network.
  /// Blocks of mono samples, −1..1, go to `deliver` on the capture's thread; lost datagrams
  /// arrive as silence of their length. failed() says why it cannot listen.
  UdpCapture(int port, bool everyNetwork, std::function<void(std::vector<float>)> deliver,
             QObject *parent = nullptr);
  /// Stops listening and waits for the thread.
  ~UdpCapture() override;
  /// Stops listening: what arrived is delivered, and the thread has ended on return. What
  /// the stream's time line says stays to be asked.
  void stop();

  /// "UDP port 7355", for what is shown and stored.
  QString name() const { return m_name; }
  /// When the sound `seconds` into what was delivered arrived; none before any did.
  std::optional<QDateTime> utcOf(double seconds) const;
  /// Why a frame heard from `startSeconds` to `endSeconds` cannot be trusted: sound lost
  /// on the way inside it; empty where none was.
  QString lossWithin(double startSeconds, double endSeconds) const;
  /// Datagrams lost on the way so far.
  qint64 datagramsLost() const;

 Q_SIGNALS:
  void failed(const QString &message);

 private:
  void run();

  QString m_name;
  std::function<void(std::vector<float>)> m_deliver;
  std::unique_ptr<audio::input::UdpSound> m_stream;
  mutable std::mutex m_lock;  // over the stream's time line, read and written on two threads
  QThread *m_thread = nullptr;
  std::atomic<bool> m_stop = false;
};

}  // namespace varnock
