// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/channelchoice.h"

#include "audio/common/fftwrealplan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio::input {

namespace {

// Spectra of about 16 ms or more (a dit at 25 WPM lasts 48 ms): key-down and key-up each
// have spectra of their own.
constexpr double SpectrumSeconds = 0.016;
constexpr int SpectraPerStretch = 32;
// The receiver's audio, where the beacon is listened for.
constexpr double LowestHz = 200;
constexpr double HighestHz = 3000;
// A band's key-down and key-up levels: the powers below which these shares of its spectra
// stay. The beacon's key-down holds a third of the time, and more than a tenth over any
// second and a half.
constexpr double KeyDownShare = 0.9;
constexpr double KeyUpShare = 0.2;
// Key-downs and key-ups, from one to the other, over the stretches judged together.
constexpr int MinKeyChanges = 4;
// Within this of a level (6 dB), the band is at it.
constexpr double NearLevel = 4;
// How many stretches before and after keying its channel is taken alone for.
constexpr qint64 StretchesAround = 4;
// A band keys clearly where, over the stretches judged together, its key-down rises this
// far above its floor (15 dB): noise alone rarely does, in any band.
constexpr double ClearKeying = 31.6;
// The other channel spoils the band where it adds this much to the floor (1.8 dB more in
// the mix) and its power does not rise and fall with the keying.
constexpr double RaisedFloor = 0.5;
constexpr double SameKeying = 0.5;
// Rising a million times above its floor is keying as clear as it gets; noiseless sound
// rises without end, in a channel as in the mix.
constexpr double ClearestKeying = 1e6;
// Below about -90 dBFS a band is silence, and silence says nothing.
constexpr double SilentPower = 1e-9;

int SpectrumSize(double sampleRateHz) {
  int size = 64;
  while (size < SpectrumSeconds * sampleRateHz) size *= 2;
  return size;
}

}  // namespace

ChannelChoice::ChannelChoice(double sampleRateHz)
    : m_size(SpectrumSize(sampleRateHz)),
      m_firstBand(int(std::ceil(LowestHz * m_size / sampleRateHz))),
      m_bands(std::max(
          1, std::min(m_size / 2, int(HighestHz * m_size / sampleRateHz)) - m_firstBand + 1)),
      m_stretchFrames(qint64(m_size) * SpectraPerStretch),
      m_plan(std::make_unique<FftwRealPlan>(m_size)),
      m_window(std::size_t(m_size)) {
  for (int n = 0; n < m_size; ++n)
    m_window[std::size_t(n)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / m_size));
  for (auto &samples : m_samples) samples.resize(std::size_t(m_size));
  m_open.emplace_back();
}

ChannelChoice::~ChannelChoice() = default;

void ChannelChoice::observe(std::span<const float> interleaved) {
  for (std::size_t n = 0; n + 1 < interleaved.size(); n += 2) {
    const auto at = std::size_t(m_filled);
    m_samples[0][at] = interleaved[n];
    m_samples[1][at] = interleaved[n + 1];
    ++m_observed;
    if (++m_filled == m_size) transform();
  }
}

void ChannelChoice::observeSilence(qint64 frames) {
  for (; frames > 0; --frames) {
    for (auto &samples : m_samples) samples[std::size_t(m_filled)] = 0;
    ++m_observed;
    if (++m_filled == m_size) transform();
  }
}

void ChannelChoice::transform() {
  m_filled = 0;
  Stretch &stretch = m_open.back();
  for (int signal = 0; signal < 2; ++signal) {
    for (int n = 0; n < m_size; ++n)
      m_plan->input[n] = m_samples[signal][std::size_t(n)] * m_window[std::size_t(n)];
    m_plan->execute();
    for (int band = 0; band < m_bands; ++band) {
      const fftwf_complex &bin = m_plan->output[m_firstBand + band];
      stretch.power[signal].push_back(bin[0] * bin[0] + bin[1] * bin[1]);
    }
  }
  if (++stretch.spectra == SpectraPerStretch) closeStretch();
}

void ChannelChoice::closeStretch() {
  m_open.emplace_back();
  // Each stretch is judged with its neighbours, once the one after it is whole; the one
  // before is kept for the next judgement.
  while (m_judged + 2 < m_open.size()) judge(m_judged++);
  while (m_judged > 1) {
    m_open.pop_front();
    --m_judged;
  }
}

void ChannelChoice::finish() {
  if (m_finished) return;
  m_finished = true;
  if (m_open.back().spectra == 0 && m_filled > 0) {
    // Too little for a spectrum of its own: the last frames follow the stretch before.
    for (auto &samples : m_samples) std::fill(samples.begin() + m_filled, samples.end(), 0.0f);
    transform();
  }
  while (m_judged < m_open.size() && m_open[m_judged].spectra > 0) judge(m_judged++);
  // Frames past the last spectrum, if any, go with the stretch before.
  if (m_verdictCount * m_stretchFrames < m_observed) addVerdict(Take::Mix);
  decide(true);
}

void ChannelChoice::addVerdict(Take verdict) {
  m_verdicts.push_back(verdict);
  ++m_verdictCount;
  decide(false);
}

void ChannelChoice::decide(bool all) {
  for (;;) {
    const qint64 stretch = framesDecided() / m_stretchFrames;
    if (stretch >= m_verdictCount || (!all && stretch + StretchesAround >= m_verdictCount)) return;
    // A channel taken alone for keying is taken a little before and after it too: the
    // keying is found and its levels learnt from the sound around it.
    Take take = Take::Mix;
    for (qint64 d = 0; d <= StretchesAround && take == Take::Mix; ++d) {
      for (const qint64 at : {stretch + d, stretch - d}) {
        const qint64 index = at - m_firstVerdict;
        if (index >= 0 && index < qint64(m_verdicts.size()) &&
            m_verdicts[std::size_t(index)] != Take::Mix) {
          take = m_verdicts[std::size_t(index)];
          break;
        }
      }
    }
    m_takes.push_back(take);
    while (m_firstVerdict < stretch + 1 - StretchesAround) {
      m_verdicts.pop_front();
      ++m_firstVerdict;
    }
  }
}

ChannelChoice::Band ChannelChoice::band(int signal, int band, std::size_t from,
                                        std::size_t to) const {
  Band measure;
  std::vector<float> powers;
  for (std::size_t s = from; s < to; ++s) {
    const Stretch &stretch = m_open[s];
    for (int spectrum = 0; spectrum < stretch.spectra; ++spectrum)
      powers.push_back(stretch.power[signal][std::size_t(spectrum * m_bands + band)]);
  }
  if (powers.size() < 2) return measure;
  std::vector<float> levels = powers;
  const auto last = double(levels.size() - 1);
  const auto highAt = levels.begin() + std::ptrdiff_t(KeyDownShare * last);
  std::nth_element(levels.begin(), highAt, levels.end());
  const double high = *highAt;
  const auto lowAt = levels.begin() + std::ptrdiff_t(KeyUpShare * last);
  std::nth_element(levels.begin(), lowAt, highAt);
  const double low = *lowAt;
  measure.floor = low;
  const double silence = SilentPower * m_size * 0.375;  // white noise at -90 dBFS, windowed
  if (high < silence) return measure;
  // Keying rises to its key-down level and falls to its floor again and again; a carrier
  // that starts or stops does so once, and noise that starts after silence stays well
  // above the silence.
  const double floor = std::max(low, high / ClearestKeying);
  // Each level is held for two spectra at least: a dip of noise is shorter than a dit.
  int changes = 0;
  bool down = powers.front() > std::sqrt(high * floor);
  int held = 0;
  for (const float power : powers) {
    held = (down ? power < floor * NearLevel : power > high / NearLevel) ? held + 1 : 0;
    if (held == 2) {
      down = !down;
      ++changes;
      held = 0;
    }
  }
  if (changes < MinKeyChanges) return measure;
  measure.contrast = high / floor;
  return measure;
}

ChannelChoice::Spoiling ChannelChoice::spoiling(int channel, std::size_t from,
                                                std::size_t to) const {
  Spoiling spoiled;
  int best = -1;
  Band keyed;
  for (int b = 0; b < m_bands; ++b) {
    const Band measure = band(channel, b, from, to);
    if (measure.contrast > keyed.contrast) {
      keyed = measure;
      best = b;
    }
  }
  spoiled.contrast = keyed.contrast;
  if (best < 0 || keyed.contrast < ClearKeying) return spoiled;
  // What the other channel adds in that band, and whether it keys with it.
  const int other = 1 - channel;
  double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0, count = 0;
  for (std::size_t s = from; s < to; ++s) {
    const Stretch &stretch = m_open[s];
    for (int spectrum = 0; spectrum < stretch.spectra; ++spectrum) {
      const auto at = std::size_t(spectrum * m_bands + best);
      const double a = stretch.power[channel][at];
      const double b = stretch.power[other][at];
      sumA += a;
      sumB += b;
      sumAA += a * a;
      sumBB += b * b;
      sumAB += a * b;
      ++count;
    }
  }
  const double meanA = sumA / count, meanB = sumB / count;
  const double varA = sumAA / count - meanA * meanA, varB = sumBB / count - meanB * meanB;
  const double together =
      varA > 0 && varB > 0 ? (sumAB / count - meanA * meanB) / std::sqrt(varA * varB) : 0;
  spoiled.spoilt = meanB > RaisedFloor * keyed.floor && together < SameKeying;
  return spoiled;
}

void ChannelChoice::judge(std::size_t middle) {
  const std::size_t from = middle > 0 ? middle - 1 : 0;
  std::size_t to = std::min(m_open.size(), middle + 2);
  while (to > middle + 1 && m_open[to - 1].spectra == 0) --to;
  const Spoiling left = spoiling(0, from, to);
  const Spoiling right = spoiling(1, from, to);
  Take take = Take::Mix;
  if (left.spoilt && (!right.spoilt || left.contrast >= right.contrast))
    take = Take::Left;
  else if (right.spoilt)
    take = Take::Right;
  addVerdict(take);
}

ChannelChoice::Take ChannelChoice::takeAt(qint64 frame) const {
  const qint64 stretch = (frame - m_firstKept) / m_stretchFrames;
  if (stretch < 0 || m_takes.empty()) return Take::Mix;
  return m_takes[std::min<std::size_t>(std::size_t(stretch), m_takes.size() - 1)];
}

void ChannelChoice::forget(qint64 frame) {
  while (m_takes.size() > 1 && m_firstKept + 2 * m_stretchFrames <= frame) {
    m_takes.pop_front();
    m_firstKept += m_stretchFrames;
  }
}

}  // namespace varnock::audio::input
