// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingwriter.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace varnock::synth {

namespace {

// Frames handed to libsndfile at a time, so that the interleaved copy stays small.
constexpr std::size_t kBlockFrames = 4096;

int SndfileFormat(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Wav16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case RecordingFormat::Wav24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case RecordingFormat::Wav32: return SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    case RecordingFormat::WavFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case RecordingFormat::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case RecordingFormat::OggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case RecordingFormat::OggOpus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case RecordingFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

QString RateText(double sampleRateHz) {
  return QStringLiteral("%1 kHz").arg(sampleRateHz / 1000.0);
}

/// The reason a format cannot hold sound at this rate, or nothing when it can.
QString RateProblem(RecordingFormat format, double sampleRateHz) {
  if (sampleRateHz != std::round(sampleRateHz) || sampleRateHz < 1 || sampleRateHz > 1e7)
    return QStringLiteral("a sample rate of %1 Hz cannot be written").arg(sampleRateHz);
  const int rateHz = int(sampleRateHz);
  if (format == RecordingFormat::OggOpus) {
    constexpr std::array kOpusRatesHz{8000, 12000, 16000, 24000, 48000};
    if (std::find(kOpusRatesHz.begin(), kOpusRatesHz.end(), rateHz) == kOpusRatesHz.end())
      return QStringLiteral("Opus takes 8, 12, 16, 24 or 48 kHz, not %1")
          .arg(RateText(sampleRateHz));
  }
  if (format == RecordingFormat::Mp3) {
    constexpr std::array kMpegRatesHz{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    if (std::find(kMpegRatesHz.begin(), kMpegRatesHz.end(), rateHz) == kMpegRatesHz.end())
      return QStringLiteral("MP3 takes 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48 kHz, not %1")
          .arg(RateText(sampleRateHz));
  }
  return {};
}

/// Settings that must be made before the first sample is written.
bool Configure(SNDFILE *file, RecordingFormat format) {
  // Integer formats: a peak above full scale is clipped rather than wrapped around to
  // the other sign, as a sound card would.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (format == RecordingFormat::Mp3) {
    // A constant bitrate with libsndfile's level 0.5: 176 kbit/s at 32-48 kHz, 84 at
    // 16-24 kHz, 36 at 8-12 kHz; plenty for a tone in noise. Variable bitrate would
    // starve the quiet gaps between the elements.
    // The level first: libsndfile turns it into a bitrate when the mode is set.
    double level = 0.5;
    int mode = SF_BITRATE_MODE_CONSTANT;
    return sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) == SF_TRUE &&
           sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode) == SF_TRUE;
  }
  return true;
}

/// Writes interleaved frames made by `frame(n, out)` for n in 0..frames-1, then closes.
template <typename MakeFrame>
bool WriteFrames(const QString &path, int sndfileFormat, double sampleRateHz, int channels,
                 std::size_t frames, RecordingFormat format, MakeFrame &&frame, QString &error) {
  const QString name = QFileInfo(path).fileName();
  SF_INFO info{};
  info.samplerate = int(sampleRateHz);
  info.channels = channels;
  info.format = sndfileFormat;
  SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) {
    error =
        QStringLiteral("cannot write %1: %2").arg(name, QString::fromUtf8(sf_strerror(nullptr)));
    QFile::remove(path);  // libsndfile leaves an empty file behind
    return false;
  }
  bool ok = Configure(file, format);
  if (!ok) error = QStringLiteral("cannot write %1: the encoder refused its settings").arg(name);

  std::vector<float> block(kBlockFrames * std::size_t(channels));
  for (std::size_t done = 0; ok && done < frames;) {
    const std::size_t count = std::min(kBlockFrames, frames - done);
    for (std::size_t n = 0; n < count; ++n) frame(done + n, &block[n * std::size_t(channels)]);
    if (sf_writef_float(file, block.data(), sf_count_t(count)) != sf_count_t(count)) {
      error = QStringLiteral("cannot write %1: %2").arg(name, QString::fromUtf8(sf_strerror(file)));
      ok = false;
    }
    done += count;
  }
  if (sf_close(file) != 0 && ok) {
    error = QStringLiteral("cannot finish writing %1").arg(name);
    ok = false;
  }
  if (!ok) QFile::remove(path);
  return ok;
}

/// The quadrature part of the analytic signal: a Blackman-windowed ideal Hilbert
/// transformer, centred on each sample. 255 taps keep the quadrature within a fraction
/// of a degree above about 2 % of the sample rate, which is all the test of refusing
/// I/Q recordings needs.
std::vector<float> Quadrature(std::span<const float> samples) {
  constexpr int kHalf = 127;
  std::array<double, 2 * kHalf + 1> taps{};
  for (int k = -kHalf; k <= kHalf; ++k) {
    if (k % 2 == 0) continue;  // the ideal response is 0 at even offsets
    const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * k / (kHalf + 1)) +
                          0.08 * std::cos(2 * std::numbers::pi * k / (kHalf + 1));
    taps[std::size_t(k + kHalf)] = 2.0 / (std::numbers::pi * k) * window;
  }
  std::vector<float> quadrature(samples.size());
  const auto size = std::ptrdiff_t(samples.size());
  for (std::ptrdiff_t n = 0; n < size; ++n) {
    double sum = 0;
    for (int k = -kHalf; k <= kHalf; k += 1) {
      const std::ptrdiff_t m = n - k;
      if (m >= 0 && m < size) sum += taps[std::size_t(k + kHalf)] * samples[std::size_t(m)];
    }
    quadrature[std::size_t(n)] = float(sum);
  }
  return quadrature;
}

}  // namespace

QString FileSuffix(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Wav16:
    case RecordingFormat::Wav24:
    case RecordingFormat::Wav32:
    case RecordingFormat::WavFloat: return QStringLiteral("wav");
    case RecordingFormat::Flac: return QStringLiteral("flac");
    case RecordingFormat::OggVorbis: return QStringLiteral("ogg");
    case RecordingFormat::OggOpus: return QStringLiteral("opus");
    case RecordingFormat::Mp3: return QStringLiteral("mp3");
  }
  return {};
}

bool WriteRecording(const QString &path, std::span<const float> samples, double sampleRateHz,
                    RecordingFormat format, int channels, QString &error) {
  if (channels != 1 && channels != 2) {
    error = QStringLiteral("cannot write %1 with %2 channels: only 1 or 2")
                .arg(QFileInfo(path).fileName())
                .arg(channels);
    return false;
  }
  if (const QString problem = RateProblem(format, sampleRateHz); !problem.isEmpty()) {
    error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(path).fileName(), problem);
    return false;
  }
  const auto frame = [&](std::size_t n, float *out) {
    for (int c = 0; c < channels; ++c) out[c] = samples[n];
  };
  return WriteFrames(path, SndfileFormat(format), sampleRateHz, channels, samples.size(), format,
                     frame, error);
}

bool WriteIqRecording(const QString &path, std::span<const float> samples, double sampleRateHz,
                      double centreHz, QString &error) {
  if (const QString problem = RateProblem(RecordingFormat::WavFloat, sampleRateHz);
      !problem.isEmpty()) {
    error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(path).fileName(), problem);
    return false;
  }
  const std::vector<float> quadrature = Quadrature(samples);
  const double radiansPerSample = 2 * std::numbers::pi * centreHz / sampleRateHz;
  const auto frame = [&](std::size_t n, float *out) {
    // (x + jy) * exp(-j w n), with the phase wrapped so that it stays exact in long files
    const double phase = std::remainder(radiansPerSample * double(n), 2 * std::numbers::pi);
    const double c = std::cos(phase);
    const double s = std::sin(phase);
    out[0] = float(samples[n] * c + quadrature[n] * s);
    out[1] = float(quadrature[n] * c - samples[n] * s);
  };
  return WriteFrames(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRateHz, 2, samples.size(),
                     RecordingFormat::WavFloat, frame, error);
}

}  // namespace varnock::synth
