// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What recorders write into the names of their files: when the recording began, the
// frequency, the sample rate and the sample format. Gqrx, SatDump, SDR Console, SatNOGS,
// SDR# and HDSDR each name their files in a way of their own. The one place a file's
// name is read: a sound recording's start comes from here as an I/Q recording's does.

#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::audio::input {

struct RecordingNameFacts {
  QString writer;  ///< "Gqrx", "SatDump", ...; empty: the name follows no known pattern
  /// When the recording began, where the program names its files in UTC.
  std::optional<QDateTime> startUtc;
  /// A time of day the name gives without saying in which zone (SDR# and HDSDR without
  /// their Z write the computer's clock): never taken for UTC.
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
/// month 13, a frequency of zero). Gqrx "gqrx_20240501_120000_145980000.wav" (audio) and
/// "gqrx_20230806_151838_428000000_200000_fc.raw" (I/Q), SDR Console "01-May-2024
/// 120000.000 435.790MHz.wav", SatDump "2024-05-01_12-00-00-000_250000SPS_435790000Hz.s16"
/// (milliseconds optional), SatNOGS "satnogs_1234567_2024-05-01T12-00-00.ogg": these
/// write the time in UTC, and it is taken as UTC whatever follows it.
RecordingNameFacts ReadRecordingName(const QString &fileName);

}  // namespace varnock::audio::input
