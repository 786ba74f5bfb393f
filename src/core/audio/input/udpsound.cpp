// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/udpsound.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace varnock::audio::input {

namespace {

/// The largest datagram UDP carries.
constexpr std::size_t LargestDatagram = 65536;
/// Room for a few seconds of sound should the decoder fall behind for a moment.
constexpr int ReceiveBufferBytes = 4 << 20;
/// A sender silent this long may be replaced by another: Gqrx sends from a new port
/// each time its streaming is switched on.
constexpr double SenderSilenceSeconds = 5;

// Reads errno as it stands, so it has to run before any other system call that could overwrite it.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Wall-clock seconds since 1970, on the clock the kernel stamps datagrams with, so arrival times
// and the moment handed to the timeline can be compared.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A socket bound to `address` (IPv4 or IPv6, numeric) and `port`; -1 with `error` set.
int Bind(const QString &address, int port, QString &error) {
  // Zeroed storage large enough for either family; v4 and v6 are two views of the same bytes, and
  // ss_family tells afterwards which one was filled in.
  sockaddr_storage storage{};
  socklen_t length = 0;
  const QByteArray text = address.toLatin1();
  auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
  // The text is tried as IPv4 first, then as IPv6: "::1" fails here and is taken by the next
  // branch. Host names are never looked up.
  if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(quint16(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(quint16(port));
    length = sizeof *v6;
  } else {
    error = QStringLiteral("'%1' is no IPv4 or IPv6 address").arg(address);
    return -1;
  }
  const int socket = ::socket(storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) {
    error = ErrnoText();
    return -1;
  }
  const int on = 1;
  // Asks for the kernel's arrival time with each datagram; where none comes, receive() keeps its
  // own reading of the clock.
  setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
  if (storage.ss_family == AF_INET6) {
    // "::" hears IPv4 senders too.
    const int off = 0;
    // Has to come before bind(), after which the option can no longer be changed.
    setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  }
  if (::bind(socket, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
    // errno is read before the close below, which could replace it.
    error = errno == EADDRINUSE ? QStringLiteral("another program is listening on it")
                                : ErrnoText().toLower();
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace

std::unique_ptr<UdpSound> UdpSound::open(const QString &address, int port, QString &error) {
  const QString name = QStringLiteral("UDP port %1").arg(port);
  if (port < 1 || port > 65535) {
    error = QStringLiteral("%1 is no UDP port: ports run from 1 to 65535").arg(port);
    return nullptr;
  }
  std::vector<int> sockets;
  QString why;
  if (address.isEmpty()) {
    // This computer only: an SDR program on it reaches either of its own addresses.
    for (const QString &own : {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}) {
      QString problem;
      const int socket = Bind(own, port, problem);
      if (socket >= 0) sockets.push_back(socket);
      if (socket < 0 && why.isEmpty()) why = problem;
    }
  } else if (const int socket = Bind(address, port, why); socket >= 0) {
    sockets.push_back(socket);
  }
  if (sockets.empty()) {
    error = QStringLiteral("cannot listen on %1%2: %3")
                .arg(name, address.isEmpty() ? QString() : QStringLiteral(" of ") + address, why);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it. From here the object owns the
  // sockets and its destructor closes them.
  return std::unique_ptr<UdpSound>(new UdpSound(std::move(sockets), name));
}

UdpSound::UdpSound(std::vector<int> sockets, QString name)
    : m_sockets(std::move(sockets)), m_name(std::move(name)) {}

UdpSound::~UdpSound() {
  for (const int socket : m_sockets) ::close(socket);
}

QString UdpSound::name() const { return m_name; }

// Takes what came even when the wait failed, so sound already held is still released. m_error is
// looked at after take(), since receiving can fail too.
bool UdpSound::read(std::vector<float> &out, int milliseconds) {
  const bool waited = wait(milliseconds);
  take(out);
  return waited && m_error.isEmpty();
}

// A timeout or an interrupting signal counts as success: true means only that the sockets still
// work, not that sound came. An error stays set, so every later call returns false at once.
bool UdpSound::wait(int milliseconds) {
  if (!m_error.isEmpty()) return false;
  std::vector<pollfd> ready;
  for (const int socket : m_sockets) ready.push_back({socket, POLLIN, 0});
  const int result = ::poll(ready.data(), nfds_t(ready.size()), milliseconds);
  if (result < 0 && errno != EINTR) {
    m_error = ErrnoText();
    return false;
  }
  return true;
}

void UdpSound::take(std::vector<float> &out) {
  // Every socket is read whether the wait saw it ready or not: reading one that is not
  // costs a call that returns at once.
  for (const int socket : m_sockets) receive(socket);
  // Released only after all sockets are emptied, so that datagrams already queued are in the
  // timeline before it settles the sound up to now.
  m_timeline.release(Now(), out);
}

// Empties one socket, datagram by datagram, until the kernel has no more. Datagrams from the
// sender listened to go to the timeline as samples with their arrival time; the others are only
// counted.
void UdpSound::receive(int socket) {
  std::vector<unsigned char> &bytes = m_buffer;
  bytes.resize(LargestDatagram);
  for (;;) {
    sockaddr_storage from{};
    iovec piece{bytes.data(), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    // Built afresh for each datagram, because recvmsg() overwrites the name and control lengths
    // with what it filled in.
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t count = ::recvmsg(socket, &message, MSG_DONTWAIT);
    if (count < 0) {
      // An empty queue is the normal way out, and after a signal the rest waits for the next call;
      // anything else is kept as the error.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) m_error = ErrnoText();
      return;
    }
    // When the kernel took the datagram in: the program may have been busy since.
    double arrival = Now();
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        arrival = double(stamp.tv_sec) + double(stamp.tv_nsec) * 1e-9;
      }
    }
    const auto *address = reinterpret_cast<const unsigned char *>(&from);
    // The whole socket address is compared, port included, so the same program sending from a new
    // port is another sender.
    const std::vector<unsigned char> sender(address, address + message.msg_namelen);
    if (sender != m_sender) {
      // With the sender last heard at 100 s, another's datagram at 103 s is counted and dropped,
      // while one at 105 s takes over. Dropped datagrams leave m_lastFromSender alone, so a
      // persistent stranger cannot put off its own turn.
      if (!m_sender.empty() && arrival - m_lastFromSender < SenderSilenceSeconds) {
        ++m_otherSenders;
        continue;
      }
      m_sender = sender;
    }
    m_lastFromSender = arrival;
    if (count % 2 != 0) ++m_oddDatagrams;
    // Halving rounds down: 5 bytes give 2 samples, and the odd last byte is ignored.
    std::vector<float> samples(std::size_t(count / 2));
    for (std::size_t n = 0; n < samples.size(); ++n) {
      // Low byte first, then read as signed: bytes 00 80 make 0x8000, which is -32768 and becomes
      // -1.0, while FF 7F becomes just under 1.0.
      const auto value = qint16(quint16(bytes[2 * n]) | quint16(bytes[2 * n + 1]) << 8);
      samples[n] = float(value) / 32768.0f;
    }
    m_timeline.arrived(std::move(samples), arrival);
  }
}

void UdpSound::finish(std::vector<float> &out) { m_timeline.releaseAll(out); }

// Builds one line from the counts that are not zero, such as "UDP port 7355: 3 datagrams lost on
// the way (0.05 s of sound), heard as silence; 1 datagram from another sender left out".
QString UdpSound::summary() const {
  const auto datagrams = [](qint64 count) {
    return count == 1 ? QStringLiteral("1 datagram") : QStringLiteral("%1 datagrams").arg(count);
  };
  QStringList parts;
  if (m_timeline.datagramsLost() > 0) {
    parts << QStringLiteral("%1 lost on the way (%2 s of sound), heard as silence")
                 .arg(datagrams(m_timeline.datagramsLost()),
                      QString::number(m_timeline.secondsLost(), 'f', 2));
  }
  if (m_otherSenders > 0)
    parts << datagrams(m_otherSenders) + QStringLiteral(" from another sender left out");
  if (m_oddDatagrams > 0)
    parts << datagrams(m_oddDatagrams) + QStringLiteral(" that ended in half a sample");
  if (parts.isEmpty()) return {};
  return m_name + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

}  // namespace varnock::audio::input
