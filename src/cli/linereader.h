// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringDecoder>
#include <QStringView>

#include <functional>

class QIODevice;

namespace varnock::cli {

/// Reads a byte stream as UTF-8 (invalid bytes become U+FFFD) and hands it on in pieces,
/// with a mark at each line end: LF, CR LF or a lone CR. It never holds more than one
/// read's worth of text, however long a line is.
class LineReader {
 public:
  struct Sink {
    std::function<void(QStringView)> text;
    std::function<void()> lineEnd;
  };

  LineReader(QIODevice &device, Sink sink);

  /// Reads what the device has now. Returns the bytes read: 0 at the end of what is there
  /// for now, -1 on an error.
  qint64 readAvailable();

  /// At the very end: a last line without a line end still counts as a line.
  void finish();

  /// The first bytes read, up to HeadBytes: enough to tell a sound format by.
  static constexpr qsizetype HeadBytes = 16;
  const QByteArray &head() const { return m_head; }

 private:
  void split(QStringView text);

  QIODevice &m_device;
  Sink m_sink;
  QStringDecoder m_decoder{QStringDecoder::Utf8};
  QByteArray m_bytes;
  QByteArray m_head;
  bool m_afterCarriageReturn = false;  // a LF right after it belongs to the same line end
  bool m_lineOpen = false;             // text arrived since the last line end
};

}  // namespace varnock::cli
