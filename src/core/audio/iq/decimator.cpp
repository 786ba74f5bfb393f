// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/decimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace varnock::audio::iq {

namespace {

/// Sums run in this many lanes: two vectors of four, which every x86-64 processor (and
/// most others) has instructions for.
constexpr int Lanes = 8;
using Four = float __attribute__((vector_size(16)));

Four Load(const float *at) {
  Four value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

/// Σ h[i]·x[i] over `count` values, a multiple of Lanes.
float Dot(const float *h, const float *x, std::size_t count) {
  Four low = {}, high = {};
  for (std::size_t i = 0; i < count; i += Lanes) {
    low += Load(h + i) * Load(x + i);
    high += Load(h + i + 4) * Load(x + i + 4);
  }
  const Four sum = low + high;
  return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

/// I0, the modified Bessel function of order zero, by its series.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

}  // namespace

std::vector<float> LowPassTaps(double passHz, double stopHz, double rateHz, double stopDb) {
  // Kaiser's formulas for the window's shape and the filter's length, for 2 dB more
  // than asked: the formula for the length falls a little short.
  const double transition = 2 * std::numbers::pi * (stopHz - passHz) / rateHz;
  stopDb += 2;
  const double beta = stopDb > 50   ? 0.1102 * (stopDb - 8.7)
                      : stopDb > 21 ? 0.5842 * std::pow(stopDb - 21, 0.4) + 0.07886 * (stopDb - 21)
                                    : 0;
  int length = int(std::ceil((stopDb - 8) / (2.285 * transition))) + 1;
  length |= 1;
  const double cutoff = (passHz + stopHz) / 2 / rateHz;  // cycles a sample
  const int half = length / 2;
  std::vector<double> taps(static_cast<std::size_t>(length));
  double sum = 0;
  for (int n = 0; n < length; ++n) {
    const double x = n - half;
    const double sinc =
        x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
    const double ratio = double(x) / half;
    const double window =
        half == 0 ? 1
                  : BesselI0(beta * std::sqrt(std::max(0.0, 1 - ratio * ratio))) / BesselI0(beta);
    taps[std::size_t(n)] = sinc * window;
    sum += taps[std::size_t(n)];
  }
  std::vector<float> normalised(taps.size());
  for (std::size_t n = 0; n < taps.size(); ++n) normalised[n] = float(taps[n] / sum);
  return normalised;
}

Decimator::Decimator(std::vector<float> taps, int factor)
    : m_taps(std::move(taps)),
      m_length(int(m_taps.size())),
      m_half(m_length / 2),
      m_factor(std::max(1, factor)),
      m_base(-m_half) {
  m_taps.resize((m_taps.size() + Lanes - 1) / Lanes * Lanes, 0.0f);
  // Before the first sample lies silence, as after the last.
  m_re.assign(std::size_t(m_half), 0.0f);
  m_im.assign(std::size_t(m_half), 0.0f);
}

void Decimator::process(std::span<const std::complex<float>> in,
                        std::vector<std::complex<float>> &out) {
  for (const std::complex<float> &sample : in) {
    m_re.push_back(sample.real());
    m_im.push_back(sample.imag());
  }
  m_inputs += (long long)in.size();
  produce(out);
}

void Decimator::finish(std::vector<std::complex<float>> &out) {
  // Silence after the last sample, as before the first, and for the padding lanes.
  m_re.insert(m_re.end(), std::size_t(m_half + Lanes), 0.0f);
  m_im.insert(m_im.end(), std::size_t(m_half + Lanes), 0.0f);
  produce(out);
}

void Decimator::produce(std::vector<std::complex<float>> &out) {
  const std::size_t padded = m_taps.size();
  // Output k reads the input from k·factor − half on, padded lanes and all; only the
  // outputs of real input samples are made.
  for (;;) {
    const long long first = m_next * m_factor - m_half - m_base;
    if (m_next * m_factor >= m_inputs || std::size_t(first) + padded > m_re.size()) break;
    out.emplace_back(Dot(m_taps.data(), m_re.data() + first, padded),
                     Dot(m_taps.data(), m_im.data() + first, padded));
    ++m_next;
  }
  // Drop what no later output reads, a large piece at a time.
  const long long drop = m_next * m_factor - m_half - m_base;
  if (drop > 65536) {
    m_re.erase(m_re.begin(), m_re.begin() + std::ptrdiff_t(drop));
    m_im.erase(m_im.begin(), m_im.begin() + std::ptrdiff_t(drop));
    m_base += drop;
  }
}

}  // namespace varnock::audio::iq
