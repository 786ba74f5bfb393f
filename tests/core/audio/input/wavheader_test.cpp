// SPDX-License-Identifier: GPL-3.0-or-later
// A WAV's header read from its first bytes: the I/Q recorders' 'auxi' chunk and the
// data size, whether it states a length.
#include "audio/input/wavheader.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

using varnock::audio::input::ReadWavHeader;
using varnock::audio::input::StatesItsLength;

namespace {

// Puts the least significant byte first on any host, since it shifts the value instead of copying
// its memory: 16000 is 0x3E80 and becomes 80 3E 00 00.
QByteArray LittleEndian32(quint32 value) {
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes.append(char((value >> (8 * i)) & 0xFF));
  return bytes;
}

/// A chunk with its payload, padded to an even length as RIFF has it.
QByteArray Chunk(const char *id, const QByteArray &payload) {
  // The size field counts the payload without the pad byte. A LIST payload of 3 states 3 but takes
  // up 12 bytes with its header, so a reader that skips only the stated size lands one byte short
  // of the next chunk.
  QByteArray chunk = QByteArray(id, 4) + LittleEndian32(quint32(payload.size())) + payload;
  if (payload.size() % 2) chunk.append('\0');
  return chunk;
}

/// The data chunk's header alone: its samples follow beyond the bytes looked at.
QByteArray DataHeader(quint32 bytes) { return QByteArray("data", 4) + LittleEndian32(bytes); }

const QByteArray Format = Chunk("fmt ", QByteArray(16, '\x01'));

// The outer size is all ones in every head built here, even those expected to state their length,
// so the verdict has to come from the data chunk's size.
QByteArray Wav(const QByteArray &chunks, const char *magic = "RIFF") {
  return QByteArray(magic, 4) + LittleEndian32(0xFFFFFFFF) + QByteArray("WAVE", 4) + chunks;
}

struct WavCase {
  const char *name;
  QByteArray head;
  bool auxi;
  // Empty when no data chunk header was reached, which differs from a header that says 0. As 64
  // bits, 0xFFFFFFFF stays 4294967295 and does not turn into -1.
  std::optional<qint64> dataBytes;
  bool statesItsLength;
};

class WavHeaderCase : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavHeaderCase, TellsTheAuxiChunkAndTheDataSize) {
  const WavCase &c = GetParam();
  const auto header = ReadWavHeader(c.head);
  EXPECT_EQ(header.auxi, c.auxi);
  EXPECT_EQ(header.dataBytes, c.dataBytes);
  EXPECT_EQ(StatesItsLength(header), c.statesItsLength);
}

// The literals holding zero bytes need their explicit lengths: without one, the AVI head would end
// at its first zero, after 5 of its 16 bytes, and be no more than another short head.
INSTANTIATE_TEST_SUITE_P(
    Heads, WavHeaderCase,
    ::testing::Values(
        WavCase{"a plain recording", Wav(Format + DataHeader(16000)), false, 16000, true},
        WavCase{"an SDR's I/Q recording",
                Wav(Format + Chunk("auxi", QByteArray(164, 'x')) + DataHeader(16000)), true, 16000,
                true},
        WavCase{"a chunk of odd length, padded",
                Wav(Format + Chunk("LIST", QByteArray(3, 'a')) + DataHeader(800)), false, 800,
                true},
        WavCase{"a recorder that never wrote its length", Wav(Format + DataHeader(0)), false, 0,
                false},
        WavCase{"sizes unknown, all ones", Wav(Format + DataHeader(0xFFFFFFFF)), false, 0xFFFFFFFF,
                false},
        WavCase{"the placeholder sox writes to a pipe", Wav(Format + DataHeader(0x7FFFF000)), false,
                0x7FFFF000, false},
        WavCase{"RF64, its size kept elsewhere", Wav(Format + DataHeader(0xFFFFFFFF), "RF64"),
                false, 0xFFFFFFFF, false},
        WavCase{"the header cut before its data", Wav(Format + QByteArray("dat", 3)), false,
                std::nullopt, false},
        WavCase{"an AVI, no WAV", QByteArray("RIFF\x10\0\0\0AVI LIST", 16), false, std::nullopt,
                false},
        WavCase{"an Ogg stream", QByteArray("OggS\0\x02\0\0\0\0\0\0\0\0", 14), false, std::nullopt,
                false},
        WavCase{"fewer bytes than a RIFF header", QByteArray("RIFF\0\0", 6), false, std::nullopt,
                false}),
    varnock::testing::ByCaseName());

}  // namespace
