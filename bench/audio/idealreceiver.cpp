// SPDX-License-Identifier: GPL-3.0-or-later
#include "idealreceiver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace varnock::bench {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NoiseBandwidthHz = 2500;

struct Symbol {
  QChar character;
  const char *pattern;
};

/// The cut-number alphabet, kept here so that the limit owes nothing to the decoder.
constexpr std::array<Symbol, 10> Symbols = {{{u'A', ".-"},
                                             {u'U', "..-"},
                                             {u'V', "...-"},
                                             {u'E', "."},
                                             {u'B', "-..."},
                                             {u'D', "-.."},
                                             {u'N', "-."},
                                             {u'T', "-"},
                                             {u'4', "....-"},
                                             {u'6', "-...."}}};

/// Key-down in each unit of a symbol, from its first element on.
std::vector<bool> keyDownUnits(const char *pattern) {
  std::vector<bool> units;
  for (const char *mark = pattern; *mark; ++mark) {
    if (mark != pattern) units.push_back(false);
    units.insert(units.end(), *mark == '-' ? 3 : 1, true);
  }
  return units;
}

/// log I0(x), past where the Bessel function overflows a double.
double logBesselI0(double x) {
  if (x < 600) return std::log(std::cyl_bessel_i(0.0, x));
  return x - 0.5 * std::log(2 * Pi * x) + std::log1p(1 / (8 * x));
}

bool applies(const synth::PassSettings &settings) {
  return settings.fadingDepthDb <= 0 && settings.clicksPerSecond <= 0 &&
         !(settings.impulses.eventsPerSecond > 0) && settings.chirp.lowestHz == 0 &&
         settings.chirp.highestHz == 0 && !settings.agc && settings.humDb < -150;
}

/// The characters of one frame as runs of elements: a gap of more than two units ends one.
std::vector<std::pair<std::size_t, std::size_t>> characters(const synth::Pass &pass,
                                                            const synth::SentFrame &frame,
                                                            double unitSeconds) {
  std::vector<std::pair<std::size_t, std::size_t>> found;  // first element, one past the last
  for (std::size_t e = 0; e < pass.elements.size(); ++e) {
    const synth::Element &element = pass.elements[e];
    if (element.startSeconds < frame.startSeconds - 1e-6) continue;
    if (element.endSeconds > frame.endSeconds + 1e-6) break;
    if (!found.empty() &&
        element.startSeconds - pass.elements[e - 1].endSeconds < 2 * unitSeconds) {
      found.back().second = e + 1;
    } else {
      found.emplace_back(e, e + 1);
    }
  }
  return found;
}

}  // namespace

std::optional<std::vector<bool>> IdealReadsExactly(const synth::Pass &pass,
                                                   const synth::PassSettings &settings) {
  if (!applies(settings)) return std::nullopt;
  const double rate = settings.sampleRateHz;
  const double unitSeconds = 1.2 / settings.wpm;
  const double tonePower = settings.amplitude * settings.amplitude / 2;
  const double sigma = settings.snrDb ? std::sqrt(tonePower / std::pow(10.0, *settings.snrDb / 10) *
                                                  (rate / 2) / NoiseBandwidthHz)
                                      : 1e-9 * settings.amplitude;
  std::vector<std::vector<bool>> symbolUnits;
  for (const Symbol &symbol : Symbols) symbolUnits.push_back(keyDownUnits(symbol.pattern));

  std::vector<bool> exact;
  for (const synth::SentFrame &frame : pass.frames) {
    const auto found = characters(pass, frame, unitSeconds);
    // The header's nine characters, 39 of the groups, the trailer's four.
    constexpr std::size_t HeaderCharacters = 9, GroupCharacters = 39;
    if (found.size() != HeaderCharacters + GroupCharacters + 4 || frame.codes.size() != 13) {
      exact.push_back(false);
      continue;
    }
    bool allRight = true;
    for (std::size_t c = HeaderCharacters; c < HeaderCharacters + GroupCharacters && allRight;
         ++c) {
      const double startSeconds = pass.elements[found[c].first].startSeconds;
      const double nextSeconds = pass.elements[found[c + 1].first].startSeconds;
      const auto units = std::size_t(std::llround((nextSeconds - startSeconds) / unitSeconds));
      // Each unit's tone, against a reference that follows the pitch from the character's
      // start; and what the tone alone would give there.
      std::vector<std::complex<double>> heard(units);
      std::vector<double> samples(units), gain(units);
      const auto first = qint64(std::ceil(startSeconds * rate));
      const auto end = std::min(qint64(pass.samples.size()), qint64(std::ceil(nextSeconds * rate)));
      double cycles = 0;
      for (qint64 n = first; n < end; ++n) {
        const double t = double(n) / rate;
        const auto unit =
            std::size_t(std::clamp((t - startSeconds) / unitSeconds, 0.0, double(units) - 1));
        heard[unit] += double(pass.samples[n]) * std::polar(1.0, -2 * Pi * cycles);
        samples[unit] += 1;
        cycles += synth::TonePitchHz(pass, settings, t + 0.5 / rate) / rate;
        cycles -= std::floor(cycles);
      }
      for (std::size_t k = 0; k < units; ++k) {
        const double middle = startSeconds + (double(k) + 0.5) * unitSeconds;
        gain[k] = std::pow(10.0, synth::SpinGainDb(pass, middle) / 20);
      }
      // Normalised so that the noise in each unit has unit power: the tone there is
      // `expected[k]` (times the unknown phase) under a symbol keyed in unit k.
      std::vector<double> expected(units);
      for (std::size_t k = 0; k < units; ++k) {
        heard[k] /= sigma * std::sqrt(std::max(samples[k], 1.0));
        expected[k] = settings.amplitude * gain[k] * std::sqrt(samples[k]) / (2 * sigma);
      }
      double best = -1e300;
      QChar decided;
      for (std::size_t s = 0; s < Symbols.size(); ++s) {
        std::complex<double> match;
        double energy = 0;
        for (std::size_t k = 0; k < std::min(units, symbolUnits[s].size()); ++k) {
          if (!symbolUnits[s][k]) continue;
          match += expected[k] * heard[k];
          energy += expected[k] * expected[k];
        }
        const double logLikelihood = -energy + logBesselI0(2 * std::abs(match));
        if (logLikelihood > best) {
          best = logLikelihood;
          decided = Symbols[s].character;
        }
      }
      const std::size_t g = c - HeaderCharacters;
      allRight = decided == frame.codes[qsizetype(g / 3)][qsizetype(g % 3)];
    }
    exact.push_back(allRight);
  }
  return exact;
}

}  // namespace varnock::bench
