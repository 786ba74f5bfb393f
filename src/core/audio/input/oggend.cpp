// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/oggend.h"

#include "audio/input/bytesource.h"

#include <QByteArray>

#include <algorithm>

namespace varnock::audio::input {

namespace {

// A page: "OggS", version 0, header type, 8 bytes of granule, 4 of serial, 4 of
// sequence, 4 of checksum, the count of segments, then that many segment lengths.
constexpr qsizetype PageHeaderBytes = 27;
constexpr char EndOfStreamFlag = 0x04;
// The largest page there is: its header, 255 segment lengths, 255 segments of 255.
constexpr qint64 LargestPage = PageHeaderBytes + 255 + 255 * 255;

QByteArray readAt(ByteSource &source, qint64 offset, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  if (!source.seek(offset)) return {};
  qint64 filled = 0;
  while (filled < size) {
    const qint64 got = source.read(bytes.data() + filled, size - filled);
    if (got <= 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

OggEnd OggEndOf(ByteSource &source) {
  if (!source.seekable() || source.size() < PageHeaderBytes) return OggEnd::NotOgg;
  OggEnd end = OggEnd::NotOgg;
  if (readAt(source, 0, 4) == "OggS") {
    // The last page begins within the largest page's length of the end, or it is cut.
    const qint64 size = source.size();
    const qint64 from = std::max<qint64>(0, size - LargestPage);
    const QByteArray tail = readAt(source, from, size - from);
    // The last page is the one whose length, as its header gives it, reaches the end
    // exactly; "OggS" may also stand inside a page's sound. None reaches it: cut.
    end = OggEnd::Cut;
    for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0;
         at = at > 0 ? tail.lastIndexOf("OggS", at - 1) : -1) {
      if (at + PageHeaderBytes > tail.size() || tail[at + 4] != 0) continue;
      const int segments = quint8(tail[at + 26]);
      if (at + PageHeaderBytes + segments > tail.size()) continue;
      qint64 length = PageHeaderBytes + segments;
      for (int s = 0; s < segments; ++s) length += quint8(tail[at + PageHeaderBytes + s]);
      if (at + length != tail.size()) continue;
      if ((tail[at + 5] & EndOfStreamFlag) != 0) end = OggEnd::Whole;
      break;
    }
  }
  source.seek(0);
  return end;
}

}  // namespace varnock::audio::input
