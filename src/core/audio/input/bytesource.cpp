// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/bytesource.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varnock::audio::input {

namespace {

/// How often a wait for bytes from a pipe looks whether a stop was requested: short
/// enough that Ctrl+C or Cancel seems immediate.
constexpr int StopPollMilliseconds = 100;

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Why a path could not be looked at, in words that say what to do about it.
QString WhyNotFound(int error, const QByteArray &nativePath) {
  switch (error) {
    case ENOENT:
      // A name read from a command line that was not UTF-8 lost its bytes on the way.
      if (QFile::decodeName(nativePath).contains(QChar::ReplacementCharacter))
        return QStringLiteral(
            "no such file; its name is not UTF-8, and only UTF-8 names "
            "can be given (rename the file)");
      return QStringLiteral("no such file");
    case ENAMETOOLONG:
      return QStringLiteral("its path, %1 bytes, is longer than the system takes")
          .arg(nativePath.size());
    default: return ErrnoText(error).toLower();
  }
}

/// What a path that is no regular file is, for a refusal; empty for a regular file or a
/// FIFO, which can be read.
QString WhatItIs(const struct stat &status) {
  if (S_ISDIR(status.st_mode)) return QStringLiteral("a folder");
  if (S_ISCHR(status.st_mode)) return QStringLiteral("a device");
  if (S_ISBLK(status.st_mode)) return QStringLiteral("a disk device");
  if (S_ISSOCK(status.st_mode)) return QStringLiteral("a socket");
  return {};
}

class DescriptorSource final : public ByteSource {
 public:
  DescriptorSource(int descriptor, bool owned, bool regular, qint64 size, StopRequest stop)
      : m_descriptor(descriptor),
        m_owned(owned),
        m_regular(regular),
        m_size(size),
        m_stop(std::move(stop)) {}
  ~DescriptorSource() override {
    if (m_owned) ::close(m_descriptor);
  }

  qint64 read(char *data, qint64 size) override {
    if (m_stopped) return 0;
    for (;;) {
      if (!m_regular && !waitForBytes()) return m_stopped ? 0 : -1;
      const ssize_t count = ::read(m_descriptor, data, std::size_t(size));
      if (count >= 0) return count;
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        if (stopRequested()) return 0;
        continue;
      }
      m_error = ErrnoText(errno);
      return -1;
    }
  }
  bool seekable() const override { return m_regular; }
  bool seek(qint64 offset) override {
    return m_regular && ::lseek(m_descriptor, off_t(offset), SEEK_SET) == off_t(offset);
  }
  qint64 size() const override { return m_regular ? m_size : -1; }
  bool stopped() const override { return m_stopped; }
  QString errorString() const override { return m_error; }

 private:
  bool stopRequested() {
    if (m_stop && m_stop()) m_stopped = true;
    return m_stopped;
  }

  /// Waits until the pipe has bytes or has closed, looking for a stop now and then: a
  /// blocking read would keep Ctrl+C and Cancel waiting for a writer that never writes.
  bool waitForBytes() {
    for (;;) {
      if (stopRequested()) return false;
      pollfd ready{m_descriptor, POLLIN, 0};
      const int result = ::poll(&ready, 1, StopPollMilliseconds);
      if (result > 0) return true;  // bytes, the writer's close, or an error read() reports
      if (result < 0 && errno != EINTR) {
        m_error = ErrnoText(errno);
        return false;
      }
    }
  }

  int m_descriptor;
  bool m_owned;
  bool m_regular;
  qint64 m_size;
  StopRequest m_stop;
  bool m_stopped = false;
  QString m_error;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

  qint64 read(char *data, qint64 size) override {
    const qint64 count = std::min(size, m_bytes.size() - m_at);
    std::memcpy(data, m_bytes.constData() + m_at, std::size_t(count));
    m_at += count;
    return count;
  }
  bool seekable() const override { return true; }
  bool seek(qint64 offset) override {
    if (offset < 0 || offset > m_bytes.size()) return false;
    m_at = offset;
    return true;
  }
  qint64 size() const override { return m_bytes.size(); }
  bool stopped() const override { return false; }
  QString errorString() const override { return {}; }

 private:
  QByteArray m_bytes;
  qint64 m_at = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenByteSource(const QString &path, const QString &name,
                                           const StopRequest &stop, QString &error) {
  return OpenByteSource(QFile::encodeName(path), name, stop, error);
}

std::unique_ptr<ByteSource> OpenByteSource(const QByteArray &nativePath, const QString &name,
                                           const StopRequest &stop, QString &error) {
  struct stat status {};
  if (::stat(nativePath.constData(), &status) != 0) {
    error = QStringLiteral("cannot read %1: %2").arg(name, WhyNotFound(errno, nativePath));
    return nullptr;
  }
  if (const QString what = WhatItIs(status); !what.isEmpty()) {
    // By its whole path: "zero is a device" would leave the user guessing which.
    error = QStringLiteral("%1 is %2, not a recording").arg(QFile::decodeName(nativePath), what);
    return nullptr;
  }
  const bool regular = S_ISREG(status.st_mode);
  // Opening a FIFO for reading waits for a writer; without O_NONBLOCK nothing could stop
  // that wait. Reads then poll, so the flag is harmless afterwards.
  const int descriptor =
      ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | (regular ? 0 : O_NONBLOCK));
  if (descriptor < 0) {
    error = QStringLiteral("cannot read %1: %2").arg(name, ErrnoText(errno).toLower());
    return nullptr;
  }
  return std::make_unique<DescriptorSource>(descriptor, true, regular, qint64(status.st_size),
                                            stop);
}

std::unique_ptr<ByteSource> ByteSourceFromDescriptor(int descriptor, const QString &name,
                                                     const StopRequest &stop, QString &error) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    error = errno == EBADF ? QStringLiteral("%1 is closed; a recording was expected").arg(name)
                           : QStringLiteral("cannot read %1: %2").arg(name, ErrnoText(errno));
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    error = QStringLiteral("%1 is a folder, not a recording").arg(name);
    return nullptr;
  }
  if (::isatty(descriptor)) {
    error = QStringLiteral("%1 is a terminal; a recording was expected through a pipe").arg(name);
    return nullptr;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
    error = QStringLiteral("%1 is open for writing only; a recording was expected").arg(name);
    return nullptr;
  }
  const bool regular = S_ISREG(status.st_mode);
  return std::make_unique<DescriptorSource>(descriptor, false, regular, qint64(status.st_size),
                                            stop);
}

std::unique_ptr<ByteSource> ByteSourceFromMemory(QByteArray bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace varnock::audio::input
