// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which files are I/Q recordings, and opening them in whichever form they come: a SigMF
// pair (either file named) or archive, a two-channel WAV, raw samples. What a form does
// not say, the file's name (as Gqrx and SatDump write them) or the user may.

#include "audio/input/bytesource.h"
#include "audio/iq/iqrecording.h"

#include <QString>

#include <memory>
#include <optional>

namespace varnock::audio::iq {

/// What the user says of a recording, over what it says itself.
struct IqHints {
  std::optional<double> rateHz;
  std::optional<double> centreHz;
  std::optional<SampleFormat> format;
  /// Read a file that is no SigMF and no WAV as raw samples.
  bool raw = false;
};

/// What opening a recording as I/Q found.
struct IqOpening {
  enum class Verdict {
    Sound,    ///< no I/Q recording: read it as sound
    Iq,       ///< opened
    Refused,  ///< an I/Q recording that cannot be read; `error` says why
  };
  Verdict verdict = Verdict::Sound;
  std::unique_ptr<IqRecording> recording;
  QString error;
  /// Where refused for want of them: what the user could give.
  bool needsRate = false;
  bool needsCentre = false;
  bool needsFormat = false;
};

/// Opens `path` as an I/Q recording where it is one: a .sigmf-meta, .sigmf-data or
/// .sigmf; a name an SDR program gives its I/Q files, or an ending such as .cf32 or .cu8;
/// a two-channel WAV with an 'auxi' chunk, a rate above any sound card's, or channels
/// that are I and Q (StereoMix's judgement of its first seconds); or, with `hints.raw`,
/// any file that is no WAV. Pipes are read as I/Q only with `hints.raw` or an I/Q name.
IqOpening OpenIqRecording(const QString &path, const IqHints &hints,
                          const input::StopRequest &stop = {});

/// Opens raw samples from `source` (standard input), named `name`, as `hints` describe.
IqOpening OpenRawIq(std::unique_ptr<input::ByteSource> source, const QString &name,
                    const IqHints &hints);

/// Whether `path`'s name says it is an I/Q recording (SigMF, an SDR program's I/Q name,
/// an I/Q file ending), or `hints.raw` makes any file one; WAVs are looked into only
/// when opened, as recordings.
bool NamedAsIq(const QString &path, const IqHints &hints);

}  // namespace varnock::audio::iq
