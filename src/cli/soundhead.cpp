// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/soundhead.h"

namespace varnock::cli {

// Names a stream's sound format by comparing its first bytes with known signatures, the first
// match winning.
QString SoundFormatOfHead(const QByteArray &head) {
  // A head shorter than the offset leaves nothing to compare, so it does not match.
  const auto at = [&head](qsizetype offset, const char *signature) {
    return head.mid(offset).startsWith(signature);
  };
  if (at(0, "fLaC")) return QStringLiteral("FLAC");
  if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return QStringLiteral("WAV");
  if (at(0, "riff")) return QStringLiteral("W64");
  if (at(0, "OggS")) return QStringLiteral("Ogg");
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return QStringLiteral("AIFF");
  if (at(0, ".snd")) return QStringLiteral("AU");
  if (at(0, "caff")) return QStringLiteral("CAF");
  if (at(4, "ftyp")) return QStringLiteral("M4A");
  if (at(0, "\x1A\x45\xDF\xA3")) return QStringLiteral("Matroska");
  // MP3: a tag before the first frame, or a frame's sync word.
  if (at(0, "ID3")) return QStringLiteral("MP3");
  // The mask keeps three sync bits and the layer: 0xFB gives 0xE2, Layer III, while 0xF1 gives
  // 0xE0 and is passed over.
  if (head.size() >= 2 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE6) == 0xE2) {
    return QStringLiteral("MP3");
  }
  return {};
}

}  // namespace varnock::cli
