// SPDX-License-Identifier: GPL-3.0-or-later
#include "iqpass.h"

#include "orbit/utctime.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace varnock::synth {

namespace {

/// 0 before an edge, 1 after it, raised cosine over `rise` centred on the edge.
double EdgeLevel(double pastEdge, double rise) {
  // A rise of zero makes a hard step, and leaving here also keeps the division below from a zero
  // divisor.
  if (rise <= 0) return pastEdge >= 0 ? 1 : 0;
  // The level is one half at the edge itself: with a rise of 5 ms it leaves 0 at 2.5 ms before and
  // reaches 1 at 2.5 ms after.
  const double x = std::clamp(pastEdge / rise + 0.5, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

/// The keying's level at times that only grow, walking the elements once.
class Keying {
 public:
  // Keeps a reference to the elements, so they must outlive this object.
  Keying(const std::vector<Element> &elements, double rise) : m_elements(elements), m_rise(rise) {}
  // Passed elements are never looked at again, so a time earlier than the last one asked for may
  // get a wrong level.
  double at(double t) {
    while (m_next < m_elements.size() && m_elements[m_next].endSeconds + m_rise < t) ++m_next;
    if (m_next == m_elements.size()) return 0;
    const Element &element = m_elements[m_next];
    // The lower of the rising and the falling edge counts, so an element shorter than the rise
    // never reaches full level.
    return std::min(EdgeLevel(t - element.startSeconds, m_rise),
                    1 - EdgeLevel(t - element.endSeconds, m_rise));
  }

 private:
  const std::vector<Element> &m_elements;
  double m_rise;
  std::size_t m_next = 0;
};

}  // namespace

// Carries over only these four values of the pass. Its fading, clicks and keying weight are not
// taken along, and keyed keeps its default, true.
IqSettings IqSettingsOf(const PassSettings &pass, double rateHz, double seconds,
                        std::function<double(double seconds)> frequencyHz) {
  IqSettings settings;
  settings.rateHz = rateHz;
  settings.seconds = seconds;
  settings.frequencyHz = std::move(frequencyHz);
  settings.snrDb = pass.snrDb;
  settings.amplitude = pass.amplitude;
  settings.riseSeconds = pass.riseSeconds;
  settings.seed = pass.seed;
  return settings;
}

std::vector<std::complex<float>> RenderIq(const std::vector<Element> &elements,
                                          const IqSettings &s) {
  const auto frames = std::size_t(std::llround(s.seconds * s.rateHz));
  std::vector<std::complex<float>> out(frames);
  std::mt19937_64 random(s.seed);
  std::normal_distribution<double> gauss;
  // Noise of power σ² over the whole band holds σ²·2500/rate in 2,500 Hz.
  const double sigma =
      s.snrDb ? std::sqrt(s.amplitude * s.amplitude / std::pow(10, *s.snrDb / 10) * s.rateHz / 2500)
              : 0;
  Keying keying(elements, s.riseSeconds);
  // Kept as a running sum, since working the phase out from the time and the present frequency
  // would make it jump whenever the frequency moves.
  double phase = 0;  // cycles, 0..1
  // The frequency is asked for every so many samples and drawn straight in between: a
  // Doppler from the propagator costs a propagation each time, and bends far too slowly
  // for the line to show.
  constexpr std::size_t Step = 128;
  double from = s.frequencyHz(0), to = from;
  for (std::size_t n = 0; n < frames; ++n) {
    // The end of one stretch becomes the start of the next, so the frequency has no steps. At 48
    // kHz a stretch is 2.7 ms. The function is also asked for times up to 128 samples past the end
    // of the recording.
    if (n % Step == 0) {
      from = to;
      to = s.frequencyHz(double(n + Step) / s.rateHz);
      if (n == 0) from = s.frequencyHz(0);
    }
    const double t = double(n) / s.rateHz;
    const double level = s.keyed ? keying.at(t) : 1.0;
    std::complex<double> sample =
        s.amplitude * level * std::polar(1.0, 2 * std::numbers::pi * phase);
    if (sigma > 0)
      sample += std::complex<double>(gauss(random), gauss(random)) * (sigma / std::numbers::sqrt2);
    out[n] = std::complex<float>(sample);
    const double frequencyHz = from + (to - from) * double(n % Step) / double(Step);
    phase += frequencyHz / s.rateHz;
    // Using floor also wraps negative frequencies rightly: -0.1 becomes 0.9. The small range keeps
    // the phase precise in long recordings.
    phase -= std::floor(phase);
  }
  return out;
}

std::function<double(double seconds)> PassDoppler(const orbit::Tracker &tracker,
                                                  const QDateTime &start, double beaconHz) {
  const double startSeconds = orbit::UtcSecondsFrom(start);
  // The tracker is captured by value, so the returned function does not refer to the caller's
  // object.
  return [tracker, startSeconds, beaconHz](double seconds) {
    return tracker.dopplerHz(startSeconds + seconds, beaconHz).value_or(0);
  };
}

bool WriteSigmf(const QString &base, std::span<const std::complex<float>> samples, double rateHz,
                double centreHz, const std::optional<QDateTime> &start, const QString &datatype,
                QString &error) {
  QFile data(base + QStringLiteral(".sigmf-data"));
  if (!data.open(QIODevice::WriteOnly)) {
    error = data.errorString();
    return false;
  }
  if (datatype == u"ci16_le") {
    std::vector<std::int16_t> pairs(2 * samples.size());
    for (std::size_t n = 0; n < samples.size(); ++n) {
      const auto quantise = [](float value) {
        // Clamped before the cast, since 1.0 would give 32768, one more than 16 bits hold; it
        // becomes 32767, while -1.0 gives -32768 and 0.1 gives 3277.
        return std::int16_t(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
      };
      pairs[2 * n] = quantise(samples[n].real());
      pairs[2 * n + 1] = quantise(samples[n].imag());
    }
    data.write(reinterpret_cast<const char *>(pairs.data()),
               qint64(pairs.size() * sizeof(pairs[0])));
  } else if (datatype == u"cf32_le") {
    data.write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size_bytes()));
  } else {
    error = QStringLiteral("only cf32_le and ci16_le are written, not %1").arg(datatype);
    return false;
  }
  if (data.error() != QFile::NoError) {
    error = data.errorString();
    return false;
  }
  QFile meta(base + QStringLiteral(".sigmf-meta"));
  if (!meta.open(QIODevice::WriteOnly)) {
    error = meta.errorString();
    return false;
  }
  // The fragment brings its own leading comma, so the JSON stays well formed whether or not a
  // start is given.
  const QString datetime =
      start ? QStringLiteral(", \"core:datetime\": \"%1\"").arg(start->toString(Qt::ISODateWithMs))
            : QString();
  // The numbers are written in fixed notation with three decimals, so a high centre frequency does
  // not turn into a rounded exponent form.
  meta.write(QStringLiteral("{\"global\": {\"core:datatype\": \"%1\", \"core:sample_rate\": %2, "
                            "\"core:version\": \"1.0.0\", \"core:description\": \"varnock-synth: "
                            "a synthesised pass of the beacon\"}, \"captures\": "
                            "[{\"core:sample_start\": 0, \"core:frequency\": %3%4}], "
                            "\"annotations\": []}\n")
                 .arg(datatype)
                 .arg(rateHz, 0, 'f', 3)
                 .arg(centreHz, 0, 'f', 3)
                 .arg(datetime)
                 .toUtf8());
  return meta.error() == QFile::NoError;
}

}  // namespace varnock::synth
