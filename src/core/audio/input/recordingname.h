// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What SDR programs write into the names of their recordings: when the recording began,
// the frequency, the sample rate and the sample format. Gqrx, SatDump, SDR Console, SDR#
// and HDSDR each name their files in a way of their own.

#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::audio::input {

struct RecordingNameFacts {
  QString writer;  ///< "Gqrx", "SatDump", ...; empty: the name follows no known pattern
  /// When the recording began, where the program names its files in UTC.
  std::optional<QDateTime> startUtc;
  /// A time of day the name gives without saying in which zone (SDR Console writes the
  /// computer's clock): shown, never taken for UTC.
  std::optional<QDateTime> startUnzoned;
  bool iq = false;                 ///< the name says the file holds I/Q samples
  std::optional<double> centreHz;  ///< of an I/Q recording's band
  std::optional<double> tunedHz;   ///< of an audio recording: where the receiver listened
  std::optional<double> rateHz;    ///< samples a second, where the name says
  QString sampleFormat;            ///< raw samples as SigMF names them ("cf32_le"); empty
                                   ///< where the file says itself (a WAV) or nothing does
  QString unsupported;             ///< why the file cannot be read though it is named
                                   ///< (SatDump's compressed .ziq), for a message
};

/// The facts in a file name (without its folder); an empty `writer` where it follows
/// none of the patterns, and nothing taken from a name that only looks like one (a
/// month 13, a frequency of zero).
RecordingNameFacts ReadRecordingName(const QString &fileName);

}  // namespace varnock::audio::input
