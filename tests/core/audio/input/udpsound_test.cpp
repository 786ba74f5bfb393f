// SPDX-License-Identifier: GPL-3.0-or-later
// Sound over UDP through real sockets on the loopback: the samples as sent, the first
// sender listened to and a second one left out and counted, a datagram ending in half a
// sample, and the ports and addresses that cannot be listened on.
#include "audio/input/udpsound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

using varnock::audio::input::UdpSound;

namespace {

int TestPort() { return 40000 + int(::getpid() % 20000); }

/// A sender on the loopback, as Gqrx is one.
class Sender {
 public:
  Sender() : m_socket(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~Sender() { ::close(m_socket); }
  void send(int port, const std::vector<std::int16_t> &samples, int extraBytes = 0) {
    std::vector<unsigned char> bytes;
    for (const std::int16_t sample : samples) {
      bytes.push_back(static_cast<unsigned char>(sample & 0xFF));
      bytes.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
    }
    bytes.insert(bytes.end(), std::size_t(extraBytes), 0x7F);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to),
                       sizeof to),
              ssize_t(bytes.size()));
  }

 private:
  int m_socket;
};

TEST(UdpSound, HearsTheFirstSenderAsItSentAndCountsTheRest) {
  QString error;
  const auto stream = UdpSound::open({}, TestPort(), error);
  ASSERT_TRUE(stream) << error.toStdString();
  Sender gqrx, other;
  std::vector<std::int16_t> samples(736);
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = std::int16_t(int(n) * 89 - 32768);
  for (int k = 0; k < 20; ++k) gqrx.send(TestPort(), samples);
  other.send(TestPort(), samples);
  gqrx.send(TestPort(), samples, 1);  // half a sample more
  std::vector<float> out;
  // Until every datagram has been taken in; none is handed out before the end here.
  for (int tries = 0; tries < 50 && stream->timeline().datagrams() < 21; ++tries)
    ASSERT_TRUE(stream->read(out, 100));
  stream->finish(out);
  ASSERT_EQ(out.size(), 21 * samples.size());
  for (std::size_t n = 0; n < out.size(); ++n)
    ASSERT_EQ(out[n], float(samples[n % samples.size()]) / 32768) << n;
  EXPECT_EQ(stream->otherSenders(), 1);
  EXPECT_EQ(stream->oddDatagrams(), 1);
  EXPECT_EQ(stream->summary(),
            QStringLiteral("UDP port %1: 1 datagram from another sender left out; 1 datagram that "
                           "ended in half a sample")
                .arg(TestPort()));
}

TEST(UdpSound, SaysWhyItCannotListen) {
  QString error;
  const auto first = UdpSound::open(QStringLiteral("127.0.0.1"), TestPort() + 1, error);
  ASSERT_TRUE(first) << error.toStdString();
  struct Case {
    QString address;
    int port;
    const char *error;
  };
  const Case cases[] = {
      {QStringLiteral("127.0.0.1"), TestPort() + 1, "another program is listening on it"},
      {QStringLiteral("localhost"), 7355, "'localhost' is no IPv4 or IPv6 address"},
      {{}, 0, "0 is no UDP port"},
      {{}, 65536, "65536 is no UDP port"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(UdpSound::open(c.address, c.port, error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
  }
}

}  // namespace
