// SPDX-License-Identifier: GPL-3.0-or-later
#include "beaconsynth.h"

#include "impairments.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <utility>

namespace varnock::synth {

namespace {

constexpr double Pi = std::numbers::pi;

/// Our own table, kept apart from the decoder's so that a mistake in one cannot hide in
/// the other.
struct MorseCode {
  char16_t character;
  const char *pattern;
};

constexpr std::array<MorseCode, 54> MorseTable = {{
    {u'A', ".-"},     {u'B', "-..."},   {u'C', "-.-."},    {u'D', "-.."},    {u'E', "."},
    {u'F', "..-."},   {u'G', "--."},    {u'H', "...."},    {u'I', ".."},     {u'J', ".---"},
    {u'K', "-.-"},    {u'L', ".-.."},   {u'M', "--"},      {u'N', "-."},     {u'O', "---"},
    {u'P', ".--."},   {u'Q', "--.-"},   {u'R', ".-."},     {u'S', "..."},    {u'T', "-"},
    {u'U', "..-"},    {u'V', "...-"},   {u'W', ".--"},     {u'X', "-..-"},   {u'Y', "-.--"},
    {u'Z', "--.."},   {u'0', "-----"},  {u'1', ".----"},   {u'2', "..---"},  {u'3', "...--"},
    {u'4', "....-"},  {u'5', "....."},  {u'6', "-...."},   {u'7', "--..."},  {u'8', "---.."},
    {u'9', "----."},  {u'.', ".-.-.-"}, {u',', "--..--"},  {u'?', "..--.."}, {u'\'', ".----."},
    {u'!', "-.-.--"}, {u'/', "-..-."},  {u'(', "-.--."},   {u')', "-.--.-"}, {u'&', ".-..."},
    {u':', "---..."}, {u';', "-.-.-."}, {u'=', "-...-"},   {u'+', ".-.-."},  {u'-', "-....-"},
    {u'_', "..--.-"}, {u'"', ".-..-."}, {u'$', "...-..-"}, {u'@', ".--.-."},
}};

const char *morseFor(QChar c) {
  const char16_t upper = c.toUpper().unicode();
  for (const MorseCode &code : MorseTable) {
    if (code.character == upper) return code.pattern;
  }
  return nullptr;
}

constexpr char16_t CutAlphabet[] = u"AUVEBDNT46";

/// Independent random streams from one seed, one for each part of the channel, so that
/// switching clicks on does not change the noise, nor a new interferer the fading. New
/// parts go at the end, so that the existing ones keep their streams.
enum class Stream : std::uint64_t {
  Noise = 1,
  Clicks,
  Hum,
  Fading,
  TonePhase,
  Interferer,
  VfoSteps,
  Impulses,
  SpinFading,
  KeyChirp,
  Multipath,
};

std::mt19937_64 streamFor(quint64 seed, Stream stream, std::uint64_t index = 0) {
  // SplitMix64's finaliser spreads neighbouring seeds far apart.
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (std::uint64_t(stream) * 1000003ULL + index + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return std::mt19937_64(z ^ (z >> 31));
}

double uniform(std::mt19937_64 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

/// Lays text out in whole units from the first element's start, which keeps hours of
/// keying free of rounding drift.
class Keyer {
 public:
  explicit Keyer(Spacing spacing)
      : charGapUnits_(spacing == Spacing::Wide ? 5 : 3),
        wordGapUnits_(spacing == Spacing::Wide ? 9 : 7) {}

  /// Keys one word, after a word gap unless it is the first; returns what was keyed.
  QString word(QStringView text) {
    QString keyed;
    for (QChar c : text) {
      const char *pattern = morseFor(c);
      if (!pattern) continue;
      qint64 units = endUnits_;
      if (!onUnits_.empty()) units += keyed.isEmpty() ? wordGapUnits_ : charGapUnits_;
      for (const char *mark = pattern; *mark; ++mark) {
        if (mark != pattern) units += 1;
        const qint64 lengthUnits = *mark == '-' ? 3 : 1;
        onUnits_.emplace_back(units, units + lengthUnits);
        units += lengthUnits;
      }
      endUnits_ = units;
      keyed += c.toUpper();
    }
    return keyed;
  }

  qint64 elementCount() const { return qint64(onUnits_.size()); }
  qint64 startUnits(qint64 element) const { return onUnits_[element].first; }
  qint64 endUnits() const { return endUnits_; }

  std::vector<Element> elements(double originSeconds, double unitSeconds) const {
    std::vector<Element> elements;
    elements.reserve(onUnits_.size());
    for (auto [on, off] : onUnits_) {
      elements.push_back(
          {originSeconds + double(on) * unitSeconds, originSeconds + double(off) * unitSeconds});
    }
    return elements;
  }

 private:
  int charGapUnits_;
  int wordGapUnits_;
  std::vector<std::pair<qint64, qint64>> onUnits_;
  qint64 endUnits_ = 0;
};

/// A sine whose frequency moves linearly, by complex rotation rather than a sine per
/// sample. It starts again from the exact phase every few thousand samples, so rounding
/// never builds up, and any sample can be reached at once, which keeps the carrier
/// continuous from one element to the next.
class Chirp {
 public:
  Chirp(double startHz, double driftHzPerSecond, double sampleRateHz, double startCycles)
      : cyclesPerSample_(startHz / sampleRateHz),
        halfDriftCyclesPerSample2_(0.5 * driftHzPerSecond / (sampleRateHz * sampleRateHz)),
        startCycles_(startCycles) {
    const double turn = 2 * Pi * 2 * halfDriftCyclesPerSample2_;
    turnRe_ = std::cos(turn);
    turnIm_ = std::sin(turn);
  }

  void seek(qint64 sample) {
    sample_ = sample;
    resyncAt_ = sample + ResyncSamples;
    const double n = double(sample);
    double cycles = startCycles_ + cyclesPerSample_ * n + halfDriftCyclesPerSample2_ * n * n;
    cycles -= std::floor(cycles);
    phaseRe_ = std::cos(2 * Pi * cycles);
    phaseIm_ = std::sin(2 * Pi * cycles);
    // From sample n to n + 1 the phase moves by the frequency half way between them.
    double step = cyclesPerSample_ + halfDriftCyclesPerSample2_ * (2 * n + 1);
    step -= std::floor(step);
    stepRe_ = std::cos(2 * Pi * step);
    stepIm_ = std::sin(2 * Pi * step);
  }

  double next() { return nextPhasor().imag(); }

  /// The carrier's phase as cosine and sine, for a tone shifted off it.
  std::complex<double> nextPhasor() {
    if (sample_ == resyncAt_) seek(sample_);
    const std::complex<double> value(phaseRe_, phaseIm_);
    const double re = phaseRe_ * stepRe_ - phaseIm_ * stepIm_;
    phaseIm_ = phaseRe_ * stepIm_ + phaseIm_ * stepRe_;
    phaseRe_ = re;
    const double stepRe = stepRe_ * turnRe_ - stepIm_ * turnIm_;
    stepIm_ = stepRe_ * turnIm_ + stepIm_ * turnRe_;
    stepRe_ = stepRe;
    ++sample_;
    return value;
  }

 private:
  static constexpr qint64 ResyncSamples = 4096;
  double cyclesPerSample_;
  double halfDriftCyclesPerSample2_;
  double startCycles_;
  double turnRe_ = 1, turnIm_ = 0;
  double phaseRe_ = 1, phaseIm_ = 0;
  double stepRe_ = 1, stepIm_ = 0;
  qint64 sample_ = 0;
  qint64 resyncAt_ = 0;
};

/// 0 before an edge, 1 after it, raised cosine over `riseSeconds` centred on the edge.
double edgeLevel(double secondsPastEdge, double riseSeconds) {
  if (riseSeconds <= 0) return secondsPastEdge >= 0 ? 1 : 0;
  const double x = secondsPastEdge / riseSeconds + 0.5;
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return 0.5 - 0.5 * std::cos(Pi * x);
}

/// The slow fading of the beacon: random levels in dB at knots half a fade apart, joined
/// smoothly, on a coarse grid that samples look up linearly. Scaled to a mean power of 1.
class Fading {
 public:
  Fading(const PassSettings &settings, qint64 sampleCount) {
    if (settings.fadingDepthDb <= 0 || sampleCount == 0) return;
    const double seconds = double(sampleCount) / settings.sampleRateHz;
    const double knotSeconds = std::max(settings.fadingSeconds, 0.02) / 2;
    std::mt19937_64 random = streamFor(settings.seed, Stream::Fading);
    std::vector<double> knots(std::size_t(seconds / knotSeconds) + 2);
    for (double &knot : knots) knot = uniform(random, 0, 1);

    gridSamples_ = std::max(1.0, std::min(0.01, knotSeconds / 50) * settings.sampleRateHz);
    const qint64 gridCount = qint64(double(sampleCount) / gridSamples_) + 2;
    gain_.resize(gridCount);
    double meanPower = 0;
    for (qint64 i = 0; i < gridCount; ++i) {
      const double t = double(i) * gridSamples_ / settings.sampleRateHz / knotSeconds;
      const std::size_t k = std::min(std::size_t(t), knots.size() - 2);
      const double x = std::clamp(t - double(k), 0.0, 1.0);
      const double smooth = x * x * (3 - 2 * x);
      const double depth = knots[k] + (knots[k + 1] - knots[k]) * smooth;
      gain_[i] = std::pow(10.0, -settings.fadingDepthDb * depth / 20);
      if (i < gridCount - 1) meanPower += gain_[i] * gain_[i];
    }
    const double scale = 1 / std::sqrt(meanPower / double(gridCount - 1));
    for (double &gain : gain_) gain *= scale;
  }

  double at(qint64 sample) const {
    if (gain_.empty()) return 1;
    const double position = double(sample) / gridSamples_;
    const std::size_t i = std::min(std::size_t(position), gain_.size() - 2);
    return gain_[i] + (gain_[i + 1] - gain_[i]) * (position - double(i));
  }

 private:
  double gridSamples_ = 1;
  std::vector<double> gain_;
};

/// The listener's retunes: when each step starts, how long it glides, and the tone's
/// offset from its pitch and drift, in hertz and in cycles run up since the start.
class ToneSteps {
 public:
  ToneSteps(const PassSettings &settings, double seconds) {
    const VfoSteps &vfo = settings.vfoSteps;
    if (!(vfo.meanSecondsBetween > 0)) return;
    std::mt19937_64 random = streamFor(settings.seed, Stream::VfoSteps);
    const double shortest = std::max(vfo.shortestSeconds, 0.0);
    const double longest = std::max(vfo.longestSeconds, shortest);
    // How far outside the band a pitch is; 0 inside.
    const auto outsideHz = [&vfo](double hz) {
      return std::max({vfo.lowestHz - hz, hz - vfo.highestHz, 0.0});
    };
    double offsetHz = 0, cycles = 0, lastEnd = 0;
    for (double t = 0;;) {
      t = std::max(t + vfo.meanSecondsBetween * uniform(random, 0.5, 1.5), lastEnd);
      if (t >= seconds) break;
      cycles += offsetHz * (t - lastEnd);
      const double duration = uniform(random, shortest, longest);
      const double size = uniform(random, vfo.smallestHz, std::max(vfo.largestHz, vfo.smallestHz));
      double deltaHz = random() & 1 ? size : -size;
      const double endHz = settings.pitchHz + settings.driftHzPerSecond * (t + duration) + offsetHz;
      if (outsideHz(endHz + deltaHz) > outsideHz(endHz - deltaHz)) deltaHz = -deltaHz;
      steps_.push_back({t, duration, offsetHz, deltaHz, cycles});
      truth_.push_back({t, t + duration,
                        settings.pitchHz + settings.driftHzPerSecond * t + offsetHz,
                        endHz + deltaHz});
      cycles += (offsetHz + deltaHz / 2) * duration;
      offsetHz += deltaHz;
      lastEnd = t + duration;
      cyclesAfter_.push_back(cycles);
    }
  }

  bool empty() const { return steps_.empty(); }
  const std::vector<PitchStep> &truth() const { return truth_; }

  /// The cycles the offset has added to the tone's phase by `seconds`.
  double cycles(double seconds) const {
    const auto after =
        std::upper_bound(steps_.begin(), steps_.end(), seconds,
                         [](double t, const Step &step) { return t < step.startSeconds; });
    if (after == steps_.begin()) return 0;
    const Step &step = *(after - 1);
    const double into = seconds - step.startSeconds;
    if (into < step.seconds) {
      return step.cyclesAtStart + step.offsetHz * into +
             step.deltaHz * into * into / (2 * step.seconds);
    }
    const std::size_t i = std::size_t(after - steps_.begin()) - 1;
    return cyclesAfter_[i] + (step.offsetHz + step.deltaHz) * (into - step.seconds);
  }

 private:
  struct Step {
    double startSeconds;
    double seconds;
    double offsetHz;  ///< before the step
    double deltaHz;
    double cyclesAtStart;
  };
  std::vector<Step> steps_;
  std::vector<double> cyclesAfter_;  ///< at each step's end
  std::vector<PitchStep> truth_;
};

/// Each key-down's chirp: where it starts off the pitch and how fast it settles.
struct ElementChirp {
  double startHz;
  double settleSeconds;
};

std::vector<ElementChirp> elementChirps(const PassSettings &settings, std::size_t elementCount) {
  const KeyChirp &chirp = settings.chirp;
  if (chirp.lowestHz == 0 && chirp.highestHz == 0) return {};
  std::mt19937_64 random = streamFor(settings.seed, Stream::KeyChirp);
  const double shortest = std::max(chirp.shortestSettleSeconds, 1e-4);
  const double longest = std::max(chirp.longestSettleSeconds, shortest);
  std::vector<ElementChirp> chirps(elementCount);
  for (ElementChirp &element : chirps) {
    element.startHz = uniform(random, std::min(chirp.lowestHz, chirp.highestHz),
                              std::max(chirp.lowestHz, chirp.highestHz));
    element.settleSeconds = uniform(random, shortest, longest);
  }
  return chirps;
}

/// The cycles a chirp has added to the tone's phase, `seconds` after its key-down instant.
/// Before it, in the first half of the rising edge, the oscillator is already off pitch.
double chirpCycles(const ElementChirp &chirp, ChirpShape shape, double seconds) {
  if (seconds <= 0) return chirp.startHz * seconds;
  if (shape == ChirpShape::Linear) {
    const double s = std::min(seconds, chirp.settleSeconds);
    return chirp.startHz * (s - s * s / (2 * chirp.settleSeconds));
  }
  const double timeConstant = chirp.settleSeconds / 3;
  return chirp.startHz * timeConstant * (1 - std::exp(-seconds / timeConstant));
}

std::vector<SpinNull> spinNulls(const PassSettings &settings, double seconds) {
  const SpinFading &spin = settings.spinFading;
  if (!(spin.periodSeconds > 0) || !(spin.widthSeconds > 0) || !(spin.depthDb > 0)) return {};
  std::mt19937_64 random = streamFor(settings.seed, Stream::SpinFading);
  const double jitter = std::clamp(spin.jitter, 0.0, 0.5);
  std::vector<SpinNull> nulls;
  // From a middle up to a period before the start, so that the first may already be under
  // way.
  for (double middle = uniform(random, -spin.periodSeconds, 0) + spin.widthSeconds / 2;
       middle - spin.widthSeconds / 2 < seconds;
       middle += spin.periodSeconds * (1 + jitter * uniform(random, -1, 1))) {
    if (middle + spin.widthSeconds / 2 <= 0) continue;
    nulls.push_back(
        {middle - spin.widthSeconds / 2, middle + spin.widthSeconds / 2, spin.depthDb, spin.shape});
  }
  return nulls;
}

/// The receiver's output being built: the beacon and everything else a listener hears.
class Channel {
 public:
  Channel(const PassSettings &settings, qint64 sampleCount)
      : settings_(settings), samples_(std::size_t(std::max<qint64>(sampleCount, 0)), 0.0f) {}

  /// Keyed tone, continuous carrier under the keying, `gain` per sample for fading.
  /// `shiftCycles(element, seconds)`, unless it is null, moves the tone off the carrier
  /// by that many cycles of phase.
  template <typename Gain, typename Shift = std::nullptr_t>
  void addKeyed(const std::vector<Element> &elements, Chirp &tone, double amplitude,
                const Gain &gain, const Shift &shiftCycles = nullptr) {
    const double rate = settings_.sampleRateHz;
    const double rise = std::max(settings_.riseSeconds, 0.0);
    const qint64 count = qint64(samples_.size());
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const Element &element = elements[e];
      const qint64 first =
          std::max<qint64>(0, qint64(std::ceil((element.startSeconds - rise / 2) * rate)));
      const qint64 end = std::min(count, qint64(std::ceil((element.endSeconds + rise / 2) * rate)));
      if (first >= end) continue;
      tone.seek(first);
      for (qint64 n = first; n < end; ++n) {
        const double t = double(n) / rate;
        const double level = std::min(edgeLevel(t - element.startSeconds, rise),
                                      edgeLevel(element.endSeconds - t, rise));
        double value;
        if constexpr (std::is_same_v<Shift, std::nullptr_t>) {
          value = tone.next();
        } else {
          const std::complex<double> carrier = tone.nextPhasor();
          double shift = shiftCycles(e, t);
          shift -= std::floor(shift);
          value =
              carrier.imag() * std::cos(2 * Pi * shift) + carrier.real() * std::sin(2 * Pi * shift);
        }
        samples_[n] += float(amplitude * gain(n) * level * value);
      }
    }
  }

  void addSteady(double frequencyHz, double amplitude, double startCycles) {
    Chirp tone(frequencyHz, 0, settings_.sampleRateHz, startCycles);
    tone.seek(0);
    for (float &sample : samples_) sample += float(amplitude * tone.next());
  }

  void addInterferers() {
    const double toneAmplitude = settings_.amplitude;
    for (std::size_t i = 0; i < settings_.interferers.size(); ++i) {
      const Interferer &interferer = settings_.interferers[i];
      std::mt19937_64 random = streamFor(settings_.seed, Stream::Interferer, i);
      const double amplitude = toneAmplitude * std::pow(10.0, interferer.levelDb / 20);
      const double startCycles = uniform(random, 0, 1);
      if (!interferer.keyed) {
        addSteady(interferer.frequencyHz, amplitude, startCycles);
        continue;
      }
      // Someone else's QSO: random words, already under way when we tune in.
      if (!(interferer.wpm > 0)) continue;
      const double UnitSeconds = 1.2 / interferer.wpm;
      const double seconds = double(samples_.size()) / settings_.sampleRateHz;
      const double originSeconds = -uniform(random, 0, 5);
      Keyer keyer(Spacing::Standard);
      static constexpr char16_t Characters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
      std::uniform_int_distribution<int> character(0, 35);
      std::uniform_int_distribution<int> wordLength(1, 6);
      while (originSeconds + double(keyer.endUnits()) * UnitSeconds < seconds) {
        QString word;
        for (int length = wordLength(random); length > 0; --length) {
          word += QChar(Characters[character(random)]);
        }
        keyer.word(word);
      }
      Chirp tone(interferer.frequencyHz, 0, settings_.sampleRateHz, startCycles);
      addKeyed(keyer.elements(originSeconds, UnitSeconds), tone, amplitude,
               [](qint64) { return 1.0; });
    }
  }

  void addHum() {
    const double humPower =
        settings_.amplitude * settings_.amplitude / 2 * std::pow(10.0, settings_.humDb / 10);
    if (humPower < 1e-20 || samples_.empty()) return;
    // The harmonics of rectified mains fall off roughly as 1 / k.
    constexpr double MainsHz = 50;
    std::vector<double> amplitudes;
    for (int k = 1; k * MainsHz <= 1000 && k * MainsHz < settings_.sampleRateHz / 2; ++k) {
      amplitudes.push_back(1.0 / k);
    }
    double power = 0;
    for (double a : amplitudes) power += a * a / 2;
    std::mt19937_64 random = streamFor(settings_.seed, Stream::Hum);
    const double scale = std::sqrt(humPower / power);

    // One second holds a whole number of mains cycles: work it out once and repeat it.
    const double rate = settings_.sampleRateHz;
    const bool repeats = rate == std::floor(rate) && double(samples_.size()) > rate;
    std::vector<float> second(repeats ? std::size_t(rate) : samples_.size(), 0.0f);
    for (std::size_t k = 0; k < amplitudes.size(); ++k) {
      Chirp tone(MainsHz * double(k + 1), 0, rate, uniform(random, 0, 1));
      tone.seek(0);
      for (float &sample : second) sample += float(scale * amplitudes[k] * tone.next());
    }
    for (std::size_t n = 0; n < samples_.size(); ++n) samples_[n] += second[n % second.size()];
  }

  void addClicks() {
    if (settings_.clicksPerSecond <= 0) return;
    std::mt19937_64 random = streamFor(settings_.seed, Stream::Clicks);
    std::exponential_distribution<double> interval(settings_.clicksPerSecond);
    const double rate = settings_.sampleRateHz;
    const double seconds = double(samples_.size()) / rate;
    const double peak = 10 * settings_.amplitude;
    for (double t = interval(random); t < seconds; t += interval(random)) {
      const double durationSeconds = uniform(random, 0.001, 0.002);
      const double sign = random() & 1 ? 1.0 : -1.0;
      addDecayingImpulse(t, sign * peak, durationSeconds);
    }
  }

  /// One impulse at `t` seconds: `peak` at its start, decaying by e⁴ over its duration.
  void addDecayingImpulse(double t, double peak, double durationSeconds) {
    const double rate = settings_.sampleRateHz;
    const qint64 first = qint64(std::ceil(t * rate));
    const qint64 end =
        std::min(qint64(samples_.size()), qint64(std::ceil((t + durationSeconds) * rate)));
    for (qint64 n = first; n < end; ++n) {
      const double age = double(n) / rate - t;
      samples_[n] += float(peak * std::exp(-4 * age / durationSeconds));
    }
  }

  /// An impulse as a receiver's band-pass hands it on: the decaying spike through a
  /// resonator of that centre and width, which rings on for a while after it, scaled so
  /// that its peak after the filter is `peak`.
  void addRungImpulse(double t, double peak, double durationSeconds, double centreHz,
                      double bandwidthHz) {
    const double rate = settings_.sampleRateHz;
    const double bandwidth = std::clamp(bandwidthHz, 10.0, rate / 2);
    const double centre = std::clamp(centreHz, bandwidth / 2, rate / 2 - bandwidth / 2);
    // Rung out to 0.1 % of its peak: the resonator's envelope falls as exp(-pi B t).
    const double ringSeconds = std::log(1000.0) / (Pi * bandwidth);
    const qint64 first = qint64(std::ceil(t * rate));
    const qint64 count = std::min(qint64(samples_.size()) - first,
                                  qint64((durationSeconds + ringSeconds) * rate) + 1);
    if (count <= 0) return;
    std::vector<double> rung(static_cast<std::size_t>(count));
    for (qint64 n = 0; n < count; ++n) {
      const double age = double(first + n) / rate - t;
      rung[std::size_t(n)] = age < durationSeconds ? std::exp(-4 * age / durationSeconds) : 0;
    }
    BandPass(rung, centre / rate, bandwidth / rate);
    double highest = 0;
    for (double y : rung) highest = std::max(highest, std::abs(y));
    if (!(highest > 0)) return;
    for (qint64 n = 0; n < count; ++n) {
      samples_[std::size_t(first + n)] += float(peak * rung[std::size_t(n)] / highest);
    }
  }

  void addImpulses() {
    const ImpulseNoise &impulses = settings_.impulses;
    if (!(impulses.eventsPerSecond > 0)) return;
    std::mt19937_64 random = streamFor(settings_.seed, Stream::Impulses);
    std::exponential_distribution<double> interval(impulses.eventsPerSecond);
    std::uniform_int_distribution<int> burstLength(2, 6);
    const double rate = settings_.sampleRateHz;
    const double seconds = double(samples_.size()) / rate;
    const double shortest = std::max(impulses.shortestSeconds, 1 / rate);
    const double longest = std::max(impulses.longestSeconds, shortest);
    const double lowestDb = std::min(impulses.lowestDb, impulses.highestDb);
    const double highestDb = std::max(impulses.lowestDb, impulses.highestDb);
    const auto addImpulse = [&](double t) {
      const double peak = std::sqrt(noisePowerIn2500Hz() *
                                    std::pow(10.0, uniform(random, lowestDb, highestDb) / 10));
      const double durationSeconds = uniform(random, shortest, longest);
      const double sign = random() & 1 ? 1.0 : -1.0;
      if (impulses.ringHz > 0) {
        addRungImpulse(t, sign * peak, durationSeconds, impulses.ringHz, impulses.ringBandwidthHz);
      } else {
        addDecayingImpulse(t, sign * peak, durationSeconds);
      }
    };
    for (double t = interval(random); t < seconds; t += interval(random)) {
      const bool burst = uniform(random, 0, 1) < impulses.burstShare;
      const int count = burst ? burstLength(random) : 1;
      double at = t;
      for (int i = 0; i < count && at < seconds; ++i) {
        addImpulse(at);
        at += uniform(random, 0.002, 0.020);
      }
    }
  }

  /// What the SNR is measured against; the tone's own power where there is no noise.
  double noisePowerIn2500Hz() const {
    const double tonePower = settings_.amplitude * settings_.amplitude / 2;
    return settings_.snrDb ? tonePower / std::pow(10.0, *settings_.snrDb / 10) : tonePower;
  }

  void addNoise() {
    if (!settings_.snrDb) return;
    const double tonePower = settings_.amplitude * settings_.amplitude / 2;
    const double variance = tonePower / std::pow(10.0, *settings_.snrDb / 10) *
                            (settings_.sampleRateHz / 2) / NoiseBandwidthHz;
    const double sigma = std::sqrt(variance);
    std::mt19937_64 random = streamFor(settings_.seed, Stream::Noise);
    std::normal_distribution<double> gauss(0, 1);
    for (float &sample : samples_) sample += float(sigma * gauss(random));
  }

  /// A receiver's AGC on everything it hears: fast attack, slow decay, so the noise
  /// floor sinks while the tone is on and comes back up in the gaps.
  void applyAgc() {
    if (!settings_.agc || samples_.empty()) return;
    constexpr double TargetLevel = 0.5;
    const double rate = settings_.sampleRateHz;
    const double attack = 1 - std::exp(-1 / (0.010 * rate));
    const double decay = 1 - std::exp(-1 / (0.300 * rate));
    // At most 60 dB of gain over the tone's own level, as silence would otherwise
    // blow up rounding.
    const double lowestEnvelope = std::max(settings_.amplitude * 1e-3, 1e-9);
    const std::size_t settle = std::min(samples_.size(), std::size_t(0.05 * rate) + 1);
    double envelope = 0;
    for (std::size_t n = 0; n < settle; ++n) envelope += std::abs(samples_[n]);
    envelope /= double(settle);
    for (float &sample : samples_) {
      const double level = std::abs(sample);
      envelope += (level - envelope) * (level > envelope ? attack : decay);
      // The audio stage clips what the AGC is too slow to catch, such as clicks.
      sample =
          float(std::clamp(sample * TargetLevel / std::max(envelope, lowestEnvelope), -1.0, 1.0));
    }
  }

  /// Everything but the beacon, in an order that does not matter but for the AGC last.
  void addBackground() {
    addInterferers();
    addHum();
    addClicks();
    addImpulses();
    addNoise();
    applyAgc();
  }

  std::vector<float> take() { return std::move(samples_); }

 private:
  static constexpr double NoiseBandwidthHz = 2500;
  const PassSettings &settings_;
  std::vector<float> samples_;
};

bool usable(const PassSettings &settings) {
  return settings.sampleRateHz > 0 && std::isfinite(settings.sampleRateHz) && settings.wpm > 0;
}

using UnitSpan = std::pair<qint64, qint64>;

/// A pass from what the keyer laid out: timing, tone with fading, then the channel.
/// `groupUnits`: for each frame, where each of its codes was keyed, if it has codes.
Pass render(const Keyer &keyer, std::vector<SentFrame> frames,
            const std::vector<UnitSpan> &frameUnits,
            const std::vector<std::vector<UnitSpan>> &groupUnits, const PassSettings &settings) {
  Pass pass;
  const double unitSeconds = 1.2 / settings.wpm;
  const double origin = std::max(settings.leadInSeconds, 0.0);
  pass.elements = keyer.elements(origin, unitSeconds);
  const auto at = [origin, unitSeconds](qint64 units) {
    return origin + double(units) * unitSeconds;
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].startSeconds = at(frameUnits[i].first);
    frames[i].endSeconds = at(frameUnits[i].second);
    if (i >= groupUnits.size()) continue;
    for (const auto &[start, end] : groupUnits[i]) frames[i].groups.push_back({at(start), at(end)});
  }
  pass.frames = std::move(frames);

  const double seconds =
      origin + double(keyer.endUnits()) * unitSeconds + std::max(settings.leadOutSeconds, 0.0);
  const qint64 sampleCount = qint64(std::llround(seconds * settings.sampleRateHz));
  Channel channel(settings, sampleCount);
  const Fading fading(settings, sampleCount);
  const double rate = settings.sampleRateHz;
  pass.spinNulls = spinNulls(settings, seconds);
  const ToneSteps steps(settings, seconds);
  pass.pitchSteps = steps.truth();
  const std::vector<ElementChirp> chirps = elementChirps(settings, pass.elements.size());
  std::mt19937_64 phase = streamFor(settings.seed, Stream::TonePhase);
  Chirp tone(settings.pitchHz, settings.driftHzPerSecond, rate, uniform(phase, 0, 1));
  std::mt19937_64 paths = streamFor(settings.seed, Stream::Multipath);
  const MultipathGain multipath(settings.multipath, rate, sampleCount, paths);
  const auto gain = [&fading, &multipath, &pass, rate](qint64 n) {
    double g = fading.at(n);
    if (!multipath.empty()) g *= std::abs(multipath.at(n));
    if (pass.spinNulls.empty()) return g;
    return g * std::pow(10.0, SpinGainDb(pass, double(n) / rate) / 20);
  };
  // The keying weight moves each key-up, not the element's truth.
  std::vector<Element> keyed = pass.elements;
  if (settings.weightSeconds != 0) {
    const double shortest = std::max(settings.riseSeconds, 0.001);
    for (Element &element : keyed) {
      element.endSeconds =
          std::max(element.endSeconds + settings.weightSeconds, element.startSeconds + shortest);
    }
  }
  if (steps.empty() && chirps.empty() && multipath.empty()) {
    channel.addKeyed(keyed, tone, settings.amplitude, gain);
  } else {
    const ChirpShape shape = settings.chirp.shape;
    channel.addKeyed(
        keyed, tone, settings.amplitude, gain,
        [&steps, &chirps, &multipath, &pass, shape, rate](std::size_t element, double t) {
          double cycles = steps.cycles(t);
          if (!chirps.empty()) {
            cycles += chirpCycles(chirps[element], shape, t - pass.elements[element].startSeconds);
          }
          if (!multipath.empty()) {
            cycles += std::arg(multipath.at(qint64(std::llround(t * rate)))) / (2 * Pi);
          }
          return cycles;
        });
  }
  channel.addBackground();
  pass.samples = channel.take();
  return pass;
}

}  // namespace

QStringList RandomCodes(std::mt19937_64 &random) {
  std::uniform_int_distribution<int> letter(0, int(std::size(CutAlphabet)) - 2);
  QStringList codes;
  for (int group = 0; group < 13; ++group) {
    QString code;
    for (int i = 0; i < 3; ++i) code += QChar(CutAlphabet[letter(random)]);
    codes << code;
  }
  return codes;
}

Pass RenderPass(const std::vector<QStringList> &frames, const PassSettings &settings) {
  if (!usable(settings)) return {};
  Keyer keyer(settings.spacing);
  std::vector<SentFrame> sent;
  std::vector<UnitSpan> frameUnits;
  std::vector<std::vector<UnitSpan>> groupUnits;
  for (const QStringList &codes : frames) {
    const qint64 firstElement = keyer.elementCount();
    QString line;
    for (const char16_t *word : {u"BJ1SA", u"XW", u"XW"}) line += keyer.word(word);
    QStringList keyedCodes;
    groupUnits.emplace_back();
    for (const QString &code : codes) {
      const qint64 firstOfCode = keyer.elementCount();
      keyedCodes << keyer.word(code);
      line += keyedCodes.back();
      if (keyer.elementCount() > firstOfCode) {
        groupUnits.back().emplace_back(keyer.startUnits(firstOfCode), keyer.endUnits());
      }
    }
    for (const char16_t *word : {u"XW", u"XW"}) line += keyer.word(word);
    sent.push_back({keyedCodes, line, 0, 0});
    frameUnits.emplace_back(keyer.startUnits(firstElement), keyer.endUnits());
  }
  return render(keyer, std::move(sent), frameUnits, groupUnits, settings);
}

Pass RenderText(const QString &text, const PassSettings &settings) {
  if (!usable(settings)) return {};
  Keyer keyer(settings.spacing);
  QStringList words;
  for (const QString &word :
       text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    const QString keyed = keyer.word(word);
    if (!keyed.isEmpty()) words << keyed;
  }
  std::vector<SentFrame> sent;
  std::vector<UnitSpan> frameUnits;
  if (!words.isEmpty()) {
    sent.push_back({{}, words.join(u' '), 0, 0});
    frameUnits.emplace_back(keyer.startUnits(0), keyer.endUnits());
  }
  return render(keyer, std::move(sent), frameUnits, {}, settings);
}

double TonePitchHz(const Pass &pass, const PassSettings &settings, double seconds) {
  const double plainHz = settings.pitchHz + settings.driftHzPerSecond * seconds;
  const auto after =
      std::upper_bound(pass.pitchSteps.begin(), pass.pitchSteps.end(), seconds,
                       [](double t, const PitchStep &step) { return t < step.startSeconds; });
  if (after == pass.pitchSteps.begin()) return plainHz;
  const PitchStep &step = *(after - 1);
  if (seconds < step.endSeconds) {
    return step.fromHz + (step.toHz - step.fromHz) * (seconds - step.startSeconds) /
                             (step.endSeconds - step.startSeconds);
  }
  const double offsetHz =
      step.toHz - (settings.pitchHz + settings.driftHzPerSecond * step.endSeconds);
  return plainHz + offsetHz;
}

double SpinGainDb(const Pass &pass, double seconds) {
  const auto after =
      std::upper_bound(pass.spinNulls.begin(), pass.spinNulls.end(), seconds,
                       [](double t, const SpinNull &null) { return t < null.startSeconds; });
  double gainDb = 0;
  // Nulls wider than their period overlap: the deepest point wins. Their ends come in the
  // order of their starts, so the search stops at the first that has ended.
  for (auto null = after; null != pass.spinNulls.begin();) {
    --null;
    if (null->endSeconds <= seconds) break;
    const double width = null->endSeconds - null->startSeconds;
    const double middle = (null->startSeconds + null->endSeconds) / 2;
    double nullDb;
    if (null->shape == SpinShape::Cos2Lobe) {
      const double power = std::pow(std::sin(Pi * (seconds - middle) / width), 2);
      nullDb = std::max(10 * std::log10(std::max(power, 1e-30)), -null->depthDb);
    } else {
      nullDb = -null->depthDb * (0.5 + 0.5 * std::cos(2 * Pi * (seconds - middle) / width));
    }
    gainDb = std::min(gainDb, nullDb);
  }
  return gainDb;
}

std::vector<float> RenderNoise(double seconds, const PassSettings &settings) {
  if (!(settings.sampleRateHz > 0) || !std::isfinite(settings.sampleRateHz) || !(seconds > 0)) {
    return {};
  }
  Channel channel(settings, qint64(std::llround(seconds * settings.sampleRateHz)));
  channel.addBackground();
  return channel.take();
}

}  // namespace varnock::synth
