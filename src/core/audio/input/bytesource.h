// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a recording's bytes come from: a file, a pipe or FIFO read as the bytes arrive,
// or memory. The reader asks for bytes; the source says how many came, or why none did.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace varnock::audio::input {

/// Asked while waiting for bytes: true ends the reading as if the stream had ended.
using StopRequest = std::function<bool()>;

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  /// Reads up to `size` bytes. Returns how many were read, 0 at the end (or once a stop
  /// was requested), -1 on a read error, with the reason in errorString().
  virtual qint64 read(char *data, qint64 size) = 0;
  /// Whether seek() works: a regular file or memory, not a pipe.
  virtual bool seekable() const = 0;
  /// Moves to byte `offset` from the start; false when it cannot.
  virtual bool seek(qint64 offset) = 0;
  /// The size in bytes; -1 for a pipe.
  virtual qint64 size() const = 0;
  /// Whether the reading ended because a stop was requested, not at the end of the bytes.
  virtual bool stopped() const = 0;
  virtual QString errorString() const = 0;
};

/// Opens `path` for reading: a regular file, or a FIFO, whose bytes are read as they come
/// (and whose opening does not wait for a writer). Refuses folders, devices and sockets,
/// saying what the path is. `stop` may be empty. Nothing on failure, with the reason in
/// `error`, naming the file by `name`.
std::unique_ptr<ByteSource> OpenByteSource(const QString &path, const QString &name,
                                           const StopRequest &stop, QString &error);
/// The same for a path as the system spells it, which need not be UTF-8.
std::unique_ptr<ByteSource> OpenByteSource(const QByteArray &nativePath, const QString &name,
                                           const StopRequest &stop, QString &error);

/// Reads an open file descriptor (standard input: 0), which stays open afterwards. A
/// pipe or terminal is read as its bytes arrive. Nothing when the descriptor is closed or
/// a folder, with the reason in `error`.
std::unique_ptr<ByteSource> ByteSourceFromDescriptor(int descriptor, const QString &name,
                                                     const StopRequest &stop, QString &error);

/// Reads bytes held in memory (the fuzzer's input).
std::unique_ptr<ByteSource> ByteSourceFromMemory(QByteArray bytes);

}  // namespace varnock::audio::input
