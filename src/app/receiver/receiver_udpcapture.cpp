// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_udpcapture.h"

#include "audio/input/udpsound.h"

#include <QThread>

#include <cmath>

namespace varnock {

namespace {
/// How long a wait for datagrams lasts before a stop is looked for.
constexpr int WaitMilliseconds = 50;
}  // namespace

// Opens a UDP sound stream and reads it on a thread of its own, handing each block to m_deliver
// there. Both ways of failing, at opening and while running, reach the owner as a queued failed().
// m_lock guards the stream's time line, which run() extends while the query methods read it from
// another thread. The stream outlives the thread, so those queries still answer after stop().
UdpCapture::UdpCapture(int port, bool everyNetwork, std::function<void(std::vector<float>)> deliver,
                       QObject *parent)
    : QObject(parent),
      m_name(QStringLiteral("UDP port %1").arg(port)),
      m_deliver(std::move(deliver)) {
  QString error;
  m_stream =
      audio::input::UdpSound::open(everyNetwork ? QStringLiteral("::") : QString(), port, error);
  // Where the system has no IPv6, every network is every IPv4 one.
  if (!m_stream && everyNetwork)
    m_stream = audio::input::UdpSound::open(QStringLiteral("0.0.0.0"), port, error);
  if (!m_stream) {
    // Queued, because nobody can have connected to failed() while the constructor is still
    // running.
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT failed(QStringLiteral("Cannot listen: %1.").arg(error)); },
        Qt::QueuedConnection);
    return;
  }
  m_thread = QThread::create([this] { run(); });
  m_thread->start();
}

UdpCapture::~UdpCapture() { stop(); }

void UdpCapture::stop() {
  m_stop = true;
  // No thread means that opening failed or an earlier stop() has already cleaned up, so the
  // destructor can call this again.
  if (!m_thread) return;
  m_thread->wait();
  delete m_thread;  // not parented: it must not outlive the wait above
  m_thread = nullptr;
}

void UdpCapture::run() {
  std::vector<float> block;
  while (!m_stop) {
    const bool waited = m_stream->wait(WaitMilliseconds);
    block.clear();
    {
      const std::lock_guard lock(m_lock);
      m_stream->take(block);
    }
    // Delivered outside the lock, so a slow receiver of the block does not hold up the time line's
    // readers.
    if (!block.empty()) m_deliver(std::move(block));
    // Looked at only after the take above, so sound that came before the failure is still
    // delivered.
    if (!waited) {
      const QString message =
          QStringLiteral("%1 stopped giving sound: %2.").arg(m_name, m_stream->error());
      QMetaObject::invokeMethod(
          this, [this, message] { Q_EMIT failed(message); }, Qt::QueuedConnection);
      return;
    }
  }
  // What arrived before the stop is heard too.
  block.clear();
  {
    const std::lock_guard lock(m_lock);
    m_stream->finish(block);
  }
  if (!block.empty()) m_deliver(std::move(block));
}

std::optional<QDateTime> UdpCapture::utcOf(double seconds) const {
  if (!m_stream) return std::nullopt;
  const std::lock_guard lock(m_lock);
  const std::optional<double> utc = m_stream->timeline().utcOf(seconds);
  if (!utc) return std::nullopt;
  // The time line gives seconds since the epoch; 12.3456 becomes 12346 ms, rounded rather than
  // cut.
  return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*utc * 1000)), Qt::UTC);
}

QString UdpCapture::lossWithin(double startSeconds, double endSeconds) const {
  if (!m_stream) return {};
  const std::lock_guard lock(m_lock);
  for (const audio::input::LostSound &lost : m_stream->timeline().lost()) {
    // Touching counts as inside: a loss at 10 s lasting 2 s is reported for a frame that starts at
    // 12 s. The first loss that overlaps is the one told.
    if (lost.atSeconds + lost.seconds < startSeconds || lost.atSeconds > endSeconds) continue;
    return lost.seconds > 0 ? QStringLiteral("%1 s of sound lost on the network inside it")
                                  .arg(QString::number(lost.seconds, 'f', 2))
                            : QStringLiteral("the sender paused inside it");
  }
  return {};
}

qint64 UdpCapture::datagramsLost() const {
  if (!m_stream) return 0;
  const std::lock_guard lock(m_lock);
  return m_stream->timeline().datagramsLost();
}

}  // namespace varnock
