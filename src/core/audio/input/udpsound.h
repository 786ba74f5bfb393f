// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound from an SDR program over UDP, as Gqrx sends it and SDR++'s network sink can:
// datagrams of raw signed 16-bit little-endian mono samples at 48 kHz, nothing else. The
// first sender heard is listened to; datagrams from any other are counted and dropped,
// so that two streams are never mixed into one. Each datagram's arrival time comes from
// the system's clock as the kernel took it in, and DatagramTimeline makes its sound a
// time line with lost datagrams as silence.

#include "audio/input/datagramtimeline.h"

#include <QString>

#include <memory>
#include <vector>

namespace varnock::audio::input {

class UdpSound {
 public:
  static constexpr double RateHz = 48000;

  /// Listens on `port` of `address`: a numeric IPv4 or IPv6 address ("0.0.0.0" or "::"
  /// for every network), or, empty, this computer's own (127.0.0.1 and ::1). Nothing,
  /// with the reason in `error`, where the port cannot be had.
  static std::unique_ptr<UdpSound> open(const QString &address, int port, QString &error);
  ~UdpSound();
  UdpSound(const UdpSound &) = delete;
  UdpSound &operator=(const UdpSound &) = delete;

  /// Waits up to `milliseconds` for datagrams, takes all that came, and appends to `out`
  /// the sound settled by now (each datagram is held DatagramTimeline::HoldSeconds).
  /// False once the socket fails, with the reason in error(). The same as wait() and
  /// take(), which a listener on another thread calls apart, so that nothing is locked
  /// while it waits.
  bool read(std::vector<float> &out, int milliseconds);
  /// Waits up to `milliseconds` for datagrams to come; false once the socket fails.
  bool wait(int milliseconds);
  /// Takes every datagram that came and appends the sound settled by now.
  void take(std::vector<float> &out);
  /// At the end: appends everything still held.
  void finish(std::vector<float> &out);

  const DatagramTimeline &timeline() const { return m_timeline; }
  /// "UDP port 7355", for messages.
  QString name() const;
  /// What came other than the stream listened to: datagrams from another sender, and
  /// datagrams that ended in half a sample.
  qint64 otherSenders() const { return m_otherSenders; }
  qint64 oddDatagrams() const { return m_oddDatagrams; }
  /// What the stream lost and what came besides it, for the end of a run; empty where
  /// nothing was.
  QString summary() const;
  QString error() const { return m_error; }

 private:
  UdpSound(std::vector<int> sockets, QString name);
  void receive(int socket);

  std::vector<int> m_sockets;
  QString m_name;
  DatagramTimeline m_timeline{RateHz};
  std::vector<unsigned char> m_buffer;
  std::vector<unsigned char> m_sender;  ///< the address of the sender listened to
  double m_lastFromSender = 0;
  qint64 m_otherSenders = 0;
  qint64 m_oddDatagrams = 0;
  QString m_error;
};

}  // namespace varnock::audio::input
