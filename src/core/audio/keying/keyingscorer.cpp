// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/keyingscorer.h"

#include "audio/common/estimation.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"
#include "audio/keying/levelprofile.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace varnock::audio::keying {

namespace {
// Scores are taken as if the signal were at most this far above the noise in each
// sample (SNR +5 dB in 2,500 Hz): beyond it every decision is plain anyway, and the
// scores stay in the range a float adds up exactly.
constexpr double MaxSampleSnr = 1.0;
/// Where the lowest level the tone may have had lies below this share of its level, a
/// key-down is scored as likely at either; below the second share, as likely gone too.
constexpr double FadedShare = 0.5;
constexpr double GoneShare = 0.1;
/// Only where a unit of the tone at its level stands this far above the noise (energy
/// over noise density, about −3 dB SNR in 2,500 Hz): below it the lowest level nearby is
/// as much the noise's dips as a fade: without this limit slow fading read at −6 and
/// −7 dB loses 14 and 12 frames in 100, and a retune at −9 dB gives a false record.
constexpr double ClearUnitEnergy = 100;

/// The score of a key-down equally likely at each of the levels scored.
float logMeanExp(std::initializer_list<float> scores) {
  const float top = std::max(scores);
  float sum = 0;
  for (float score : scores) sum += std::exp(score - top);
  return top + std::log(sum / float(scores.size()));
}

/// Chunks [from, to) outside the spans that reach into them: at most two stretches,
/// before the first such span and after the last (as MixedSignal::heardParts).
std::array<std::pair<long long, long long>, 2> partsOutside(
    long long from, long long to, const std::vector<std::pair<long long, long long>> &spans) {
  long long before = to, after = from;
  const auto first =
      std::lower_bound(spans.begin(), spans.end(), from,
                       [](const auto &span, long long c) { return span.second <= c; });
  for (auto span = first; span != spans.end() && span->first < to; ++span) {
    before = std::min(before, std::max(from, span->first));
    after = std::max(after, std::min(to, span->second));
  }
  if (before >= after) return {{{from, to}, {to, to}}};
  return {{{from, before}, {after, to}}};
}
}  // namespace

KeyingScorer::KeyingScorer(double originChunk, double chunksPerStep, int stepsPerUnit)
    : m_origin(originChunk),
      m_chunksPerStep(chunksPerStep),
      m_stepsPerUnit(stepsPerUnit),
      m_keyDownLengths(KeyDownLengths(stepsPerUnit)) {}

double KeyingScorer::amplitudeSquaredAt(double chunk, const track::TrackPoint &track) const {
  return m_profile.empty() ? track.nearAmplitudeSquared : LevelAt(m_profile, chunk);
}

float KeyingScorer::keyDown(const track::MixedSignal &signal, long long fromStep,
                            long long toStep) const {
  const long long first = chunkOfStep(fromStep);
  const long long last = chunkOfStep(toStep);
  // Before the stream began, or beyond what is kept, there is nothing to say either way.
  if (last <= first || first < signal.firstKept() || last > signal.available()) return 0;
  const long long steps = toStep - fromStep;
  const long long pieces = std::max(1LL, (steps + m_stepsPerUnit / 2) / m_stepsPerUnit);
  float score = 0;
  long long from = first;
  for (long long p = 1; p <= pieces; ++p) {
    const long long to = chunkOfStep(fromStep + steps * p / pieces);
    // Each piece with the level of its own time, so that a dah scores as its units do.
    // Where a retune moved the tone nothing is heard either way; the rest of the piece is
    // heard as ever, so that no reading can hide what the sound says by running a
    // key-down or a gap into where it says nothing.
    for (const auto &[notRetunedFrom, notRetunedTo] : signal.heardParts(from, to)) {
      if (notRetunedTo <= notRetunedFrom) continue;
      for (const auto &[heardFrom, heardTo] :
           partsOutside(notRetunedFrom, notRetunedTo, m_unheard)) {
        if (heardTo <= heardFrom) continue;
        const track::TrackPoint &track = signal.trackAt((heardFrom + heardTo) / 2);
        if (!track.tone || track.noiseVariance <= 0) continue;
        const double middle = double(from + to) / 2;
        const double amplitudeSquared = amplitudeSquaredAt(middle, track);
        const double noise = std::max(track.noiseVariance, amplitudeSquared / MaxSampleSnr);
        const double samples = SamplesOfChunks(double(heardTo - heardFrom));
        const double magnitude = std::abs(signal.sum(heardFrom, heardTo));
        const auto scoreAt = [&](double level) {
          return float(-samples * level / noise) +
                 LogBesselI0(float(2 * std::sqrt(level) * magnitude / noise));
        };
        const float held = scoreAt(amplitudeSquared);
        const double lowest = m_lowest.empty() ? amplitudeSquared : LevelAt(m_lowest, middle);
        if (lowest >= FadedShare * amplitudeSquared ||
            samples * amplitudeSquared / noise < ClearUnitEnergy) {
          score += held;
        } else if (lowest >= GoneShare * amplitudeSquared) {
          score += logMeanExp({held, scoreAt(lowest)});
        } else {
          score += logMeanExp({held, scoreAt(lowest), 0.0f});  // 0: gone, nothing either way
        }
      }
    }
    from = to;
  }
  return score;
}

bool KeyingScorer::fadedWithin(const track::MixedSignal &signal, long long fromChunk,
                               long long toChunk) const {
  if (m_lowest.empty()) return false;
  const long long first = std::max(fromChunk, signal.firstKept());
  const long long last = std::min(toChunk, signal.available());
  const double unitSamples = SamplesOfChunks(m_chunksPerStep * m_stepsPerUnit);
  for (long long chunk = first; chunk < last; chunk += 4) {
    const track::TrackPoint &track = signal.trackAt(chunk);
    if (!track.tone || track.noiseVariance <= 0) continue;
    const double level = amplitudeSquaredAt(double(chunk), track);
    const double noise = std::max(track.noiseVariance, level / MaxSampleSnr);
    if (unitSamples * level / noise < ClearUnitEnergy) continue;
    if (LevelAt(m_lowest, double(chunk)) < FadedShare * level) return true;
  }
  return false;
}

void KeyingScorer::scoreRunsEndingAt(const track::MixedSignal &signal, long long step,
                                     std::vector<float> &scores) const {
  for (int d : m_keyDownLengths) {
    scores[std::size_t(d)] =
        step - d >= 0 ? keyDown(signal, step - d, step) : GrammarSearch::Impossible;
  }
}

float KeyingScorer::expectedKeyDown(const track::MixedSignal &signal, long long atStep,
                                    int steps) const {
  const long long chunk = chunkOfStep(atStep);
  const track::TrackPoint &track = signal.trackAt(std::min(chunk, signal.available()));
  if (!track.tone || track.noiseVariance <= 0) return 0;
  const int pieces = std::max(1, (steps + m_stepsPerUnit / 2) / m_stepsPerUnit);
  const double samples = SamplesOfChunks(double(steps) / pieces * m_chunksPerStep);
  const double amplitudeSquared = amplitudeSquaredAt(double(chunk), track);
  const double noise = std::max(track.noiseVariance, amplitudeSquared / MaxSampleSnr);
  const double energy = samples * amplitudeSquared;
  return float(pieces) * (float(-energy / noise) + LogBesselI0(float(2 * energy / noise)));
}

}  // namespace varnock::audio::keying
