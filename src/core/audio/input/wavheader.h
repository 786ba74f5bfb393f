// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What FFmpeg does not tell of a WAV's header, read from its first bytes.

#include <QByteArray>

#include <optional>

namespace varnock::audio::input {

/// From the chunks before a WAV's samples: the 'auxi' chunk that SDR# and HDSDR write
/// into their I/Q recordings, and the data size as stated. Only the first bytes are
/// walked: both come before the samples.
struct WavHeader {
  bool auxi = false;
  std::optional<qint64> dataBytes;
};

/// The header of the WAV (or RF64) whose first bytes are `head`; nothing found in what
/// is no WAV.
WavHeader ReadWavHeader(const QByteArray &head);

/// Whether a WAV's stated data size is a real length, not what a recorder writes before
/// it knows one (0, all ones, or sox's 0x7FFFF000 on a pipe; RF64 keeps its size
/// elsewhere).
bool StatesItsLength(const WavHeader &header);

}  // namespace varnock::audio::input
