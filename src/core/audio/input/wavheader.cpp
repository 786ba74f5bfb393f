// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/wavheader.h"

namespace varnock::audio::input {

// Walks the chunks from byte 12, each an id and a little-endian size, noting 'auxi' and stopping
// at 'data', whose stated size StatesItsLength then accepts or refuses as a real length.
WavHeader ReadWavHeader(const QByteArray &head) {
  WavHeader header;
  if (head.size() < 12 || !(head.startsWith("RIFF") || head.startsWith("RF64")) ||
      head.mid(8, 4) != "WAVE")
    return header;
  qint64 at = 12;
  while (at + 8 <= head.size()) {
    const QByteArray id = head.mid(at, 4);
    const auto *size = reinterpret_cast<const uchar *>(head.constData() + at + 4);
    const qint64 bytes =
        qint64(size[0]) | qint64(size[1]) << 8 | qint64(size[2]) << 16 | qint64(size[3]) << 24;
    if (id == "auxi") header.auxi = true;
    if (id == "data") {
      header.dataBytes = bytes;
      break;
    }
    // Chunks start on even offsets: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + bytes + (bytes & 1);
  }
  return header;
}

bool StatesItsLength(const WavHeader &header) {
  return header.dataBytes && *header.dataBytes > 0 && *header.dataBytes < 0x7FFFF000;
}

}  // namespace varnock::audio::input
