// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The header of a WAV file as an I/Q recording needs it: the format of its samples, where
// they lie, and the 'auxi' chunk SDR programs write. RIFF, and RF64 (with its 'ds64'
// chunk) for files over 4 GB.

#include "audio/input/bytesource.h"
#include "audio/iq/auxichunk.h"
#include "audio/iq/sampleformat.h"

#include <QString>

#include <optional>

namespace varnock::audio::iq {

struct IqWavHeader {
  bool rf64 = false;
  int channels = 0;
  double rateHz = 0;
  /// The samples as one channel pair holds them; none where the WAV's format is none
  /// that I/Q is kept in (`formatProblem` says which).
  std::optional<SampleFormat> format;
  QString formatProblem;
  qint64 dataOffset = 0;
  /// What the header states; none where a recorder left it unwritten (0, or all ones).
  std::optional<qint64> dataBytes;
  std::optional<AuxiFacts> auxi;
};

/// Reads the chunks before the samples from the start of a seekable `source`. Nothing
/// where it is no WAV (`error` empty) or where its header is broken (`error` says how).
std::optional<IqWavHeader> ReadIqWavHeader(input::ByteSource &source, QString &error);

}  // namespace varnock::audio::iq
