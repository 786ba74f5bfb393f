// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing synthesised sound as the recordings a listener would have (libsndfile).

#include <QString>

#include <span>

namespace varnock::synth {

enum class RecordingFormat {
  Wav16,     ///< WAV, 16-bit integer
  Wav24,     ///< WAV, 24-bit integer
  Wav32,     ///< WAV, 32-bit integer
  WavFloat,  ///< WAV, 32-bit float
  Flac,      ///< FLAC, 16-bit
  OggVorbis,
  OggOpus,  ///< 8, 12, 16, 24 or 48 kHz only
  Mp3,      ///< MPEG layer III, 8 to 48 kHz
};

/// The usual file name ending: "wav", "flac", "ogg", "opus", "mp3".
QString FileSuffix(RecordingFormat format);

/// Writes mono samples as a recording with `channels` channels (2: the same sound on both,
/// as a stereo recording of one receiver). False on failure, with the reason in `error`.
bool WriteRecording(const QString &path, std::span<const float> samples, double sampleRateHz,
                    RecordingFormat format, int channels, QString &error);

/// Writes the sound as an I/Q recording would hold it: a stereo WAV whose channels are
/// the in-phase and quadrature parts of the analytic signal, shifted down by
/// `centreHz`. For the test that such files are refused.
bool WriteIqRecording(const QString &path, std::span<const float> samples, double sampleRateHz,
                      double centreHz, QString &error);

}  // namespace varnock::synth
