// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/iqwav.h"

#include <QByteArray>

namespace varnock::audio::iq {

namespace {

/// The chunks before the samples are small; a header that runs on further is no WAV's.
constexpr qint64 LongestChunk = 1 << 20;
constexpr quint32 Unwritten = 0xFFFFFFFF;

// Built byte by byte, so the result does not depend on the host's byte order. The cast to unsigned
// char keeps a byte of 0x80 or more from being sign-extended over the higher ones: 44 AC 00 00
// gives 0xAC44, which is 44100.
quint64 LittleEndian(const char *at, int bytes) {
  quint64 value = 0;
  for (int i = 0; i < bytes; ++i) value |= quint64(static_cast<unsigned char>(at[i])) << (8 * i);
  return value;
}

// One read may hand over fewer bytes than asked for, so this reads on until all are there. A count
// of zero or less is failure, with part of `data` perhaps already filled; a size of zero succeeds
// without reading.
bool ReadExactly(input::ByteSource &source, char *data, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const qint64 count = source.read(data + done, size - done);
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

/// The sample format of a WAV's 'fmt ' chunk, for two channels of I and Q.
void ReadFormat(const QByteArray &chunk, IqWavHeader &header) {
  if (chunk.size() < 16) {
    header.formatProblem = QStringLiteral("its format chunk is too short");
    return;
  }
  int tag = int(LittleEndian(chunk.constData(), 2));
  header.channels = int(LittleEndian(chunk.constData() + 2, 2));
  header.rateHz = double(LittleEndian(chunk.constData() + 4, 4));
  const int bits = int(LittleEndian(chunk.constData() + 14, 2));
  // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its GUID.
  if (tag == 0xFFFE && chunk.size() >= 26) tag = int(LittleEndian(chunk.constData() + 24, 2));
  std::optional<Component> component;
  // WAV keeps 8-bit integers unsigned and wider ones signed, hence UInt8 beside Int16, Int24 and
  // Int32.
  if (tag == 1 && bits == 8) component = Component::UInt8;
  if (tag == 1 && bits == 16) component = Component::Int16;
  if (tag == 1 && bits == 24) component = Component::Int24;
  if (tag == 1 && bits == 32) component = Component::Int32;
  if (tag == 3 && bits == 32) component = Component::Float32;
  if (tag == 3 && bits == 64) component = Component::Float64;
  if (!component) {
    header.formatProblem =
        QStringLiteral("its samples are in a format I/Q is not kept in (format %1, %2-bit)")
            .arg(tag)
            .arg(bits);
    return;
  }
  header.format = SampleFormat{*component, false};
}

}  // namespace

std::optional<IqWavHeader> ReadIqWavHeader(input::ByteSource &source, QString &error) {
  char riff[12];
  if (!source.seek(0) || !ReadExactly(source, riff, 12)) return std::nullopt;
  const QByteArray magic(riff, 4);
  if ((magic != "RIFF" && magic != "RF64" && magic != "BW64") || QByteArray(riff + 8, 4) != "WAVE")
    return std::nullopt;
  IqWavHeader header;
  header.rf64 = magic != "RIFF";
  std::optional<quint64> ds64DataBytes;
  bool haveFormat = false;
  qint64 at = 12;
  for (;;) {
    char chunkHeader[8];
    if (!ReadExactly(source, chunkHeader, 8)) {
      error = QStringLiteral("its header ends before its samples begin");
      return std::nullopt;
    }
    at += 8;
    const QByteArray id(chunkHeader, 4);
    const quint32 size = quint32(LittleEndian(chunkHeader + 4, 4));
    // Handled before the limit on chunk size below, since the samples may be far longer than any
    // header chunk.
    if (id == "data") {
      if (!haveFormat) {
        error = QStringLiteral("its samples come before the chunk that says what they are");
        return std::nullopt;
      }
      // `at` is already past this chunk's own header: 12 bytes of RIFF, 8 + 16 of a plain 'fmt '
      // chunk and 8 of 'data' give 44.
      header.dataOffset = at;
      // A 64-bit length from 'ds64' goes before the 32-bit field. An RF64 without that chunk
      // leaves `dataBytes` unset, whatever its 32-bit field says.
      if (ds64DataBytes) {
        header.dataBytes = qint64(*ds64DataBytes);
      } else if (size != 0 && size != Unwritten && !header.rf64) {
        header.dataBytes = qint64(size);
      }
      return header;
    }
    if (size > LongestChunk) {
      error = QStringLiteral("its '%1' chunk, %2 bytes before the samples, is no WAV's")
                  .arg(QString::fromLatin1(id.toHex(' ')))
                  .arg(size);
      return std::nullopt;
    }
    // Chunks are padded to an even length, which their size field does not count: a size of 5
    // takes 6 bytes from the source, and the payload is then cut back to 5.
    QByteArray payload(qsizetype(size + (size & 1)), '\0');
    if (!ReadExactly(source, payload.data(), payload.size())) {
      error = QStringLiteral("its header is cut short");
      return std::nullopt;
    }
    payload.truncate(size);
    at += qint64(size + (size & 1));
    if (id == "ds64" && size >= 16) ds64DataBytes = LittleEndian(payload.constData() + 8, 8);
    if (id == "fmt ") {
      ReadFormat(payload, header);
      // Set even where ReadFormat found no usable format: the header is still returned, and
      // `formatProblem` tells the caller why `format` is empty.
      haveFormat = true;
    }
    if (id == "auxi") header.auxi = ReadAuxi(payload);
  }
}

}  // namespace varnock::audio::iq
