// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/stereomix.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::input {

namespace {

/// Each block is judged on its own, so that a few seconds of something odd (a carrier
/// on one channel while the receiver settles) cannot speak for the whole recording.
constexpr double BlockSeconds = 0.5;
/// Below about -90 dBFS a channel is silence, and silence says nothing.
constexpr double SilentPower = 1e-9;
/// I and Q carry the same power and are unrelated at zero lag.
constexpr double MaxIqPowerRatioDb = 10;
constexpr double MaxIqCorrelation = 0.3;
/// An SDR's I and Q are never silent: nearly every block must look like them, over at
/// least this much sound.
constexpr double IqShare = 0.9;
constexpr double MinIqSeconds = 2;
/// From the mix to a channel alone and back: long enough to make no click.
constexpr double FadeSeconds = 0.01;

float Mixed(float left, float right, int polarity, ChannelChoice::Take take) {
  switch (take) {
    case ChannelChoice::Take::Left: return 0.5f * left;
    case ChannelChoice::Take::Right: return 0.5f * right;
    case ChannelChoice::Take::Mix: break;
  }
  return 0.5f * (left + float(polarity) * right);
}

}  // namespace

StereoMix::StereoMix(double sampleRateHz)
    : m_blockFrames(std::max(1LL, std::llround(BlockSeconds * sampleRateHz))),
      m_choice(sampleRateHz),
      m_fadeFrames(std::max(1LL, std::llround(FadeSeconds * sampleRateHz))) {}

void StereoMix::observe(std::span<const float> interleaved) {
  for (std::size_t n = 0; n + 1 < interleaved.size(); n += 2) {
    const double left = interleaved[n];
    const double right = interleaved[n + 1];
    m_block.leftPower += left * left;
    m_block.rightPower += right * right;
    m_block.cross += left * right;
    m_block.leftSum += left;
    m_block.rightSum += right;
    m_total.leftPower += left * left;
    m_total.rightPower += right * right;
    m_total.cross += left * right;
    // The first seconds alone are judged as I and Q: the judgement is made on them.
    if (m_blocks * BlockSeconds < ProbeSeconds && ++m_block.frames == m_blockFrames) closeBlock();
    if (++m_total.frames % m_blockFrames == 0) choosePolarity();
  }
  choosePolarity();
  m_choice.observe(interleaved);
}

void StereoMix::closeBlock() {
  const Block block = m_block;
  m_block = {};
  // A short last block is too little to judge by.
  if (block.frames < m_blockFrames / 2) return;
  const double frames = double(block.frames);
  const double meanLeft = block.leftSum / frames;
  const double meanRight = block.rightSum / frames;
  const double leftPower = block.leftPower / frames - meanLeft * meanLeft;
  const double rightPower = block.rightPower / frames - meanRight * meanRight;
  ++m_blocks;
  if (leftPower < SilentPower || rightPower < SilentPower) return;
  const double correlation =
      (block.cross / frames - meanLeft * meanRight) / std::sqrt(leftPower * rightPower);
  const double ratioDb = 10 * std::log10(leftPower / rightPower);
  if (std::abs(ratioDb) <= MaxIqPowerRatioDb && std::abs(correlation) < MaxIqCorrelation) {
    ++m_iqBlocks;
    m_lastCorrelation = correlation;
  }
}

QString StereoMix::iqEvidence() const {
  const double iqSeconds = m_iqBlocks * BlockSeconds;
  if (m_blocks == 0 || iqSeconds < MinIqSeconds || m_iqBlocks < IqShare * m_blocks) return {};
  return QStringLiteral(
             "its two channels are equally strong but unrelated, as in-phase and quadrature "
             "are, through %1 of its first %2 s: correlation %3")
      .arg(QString::number(iqSeconds, 'f', 1) + QStringLiteral(" s"),
           QString::number(m_blocks * BlockSeconds, 'f', 1),
           QString::number(m_lastCorrelation, 'f', 2));
}

void StereoMix::mix(std::span<const float> interleaved, std::span<float> out) {
  const qint64 stretch = m_choice.stretchFrames();
  for (std::size_t n = 0; n < out.size(); ++n, ++m_mixed) {
    const float left = interleaved[2 * n];
    const float right = interleaved[2 * n + 1];
    const ChannelChoice::Take take = m_choice.takeAt(m_mixed);
    out[n] = Mixed(left, right, m_polarity, take);
    const qint64 into = m_mixed % stretch;
    if (m_mixed >= stretch && into < m_fadeFrames) {
      const ChannelChoice::Take before = m_choice.takeAt(m_mixed - stretch);
      if (before != take) {
        const float weight = float(into) / float(m_fadeFrames);
        out[n] = weight * out[n] + (1 - weight) * Mixed(left, right, m_polarity, before);
      }
    }
  }
  m_choice.forget(m_mixed);
}

void StereoMix::skip(qint64 frames) {
  m_mixed += frames;
  m_choice.forget(m_mixed);
}

void StereoMix::choosePolarity() {
  // Only a clear correlation turns the right channel over: unrelated channels would
  // otherwise flip it back and forth, and smear a beacon that is on the right alone.
  constexpr double ClearCorrelation = 0.2;
  const double power = std::sqrt(m_total.leftPower * m_total.rightPower);
  if (!(power > 0)) return;
  const double correlation = m_total.cross / power;
  if (correlation < -ClearCorrelation) m_polarity = -1;
  if (correlation > ClearCorrelation) m_polarity = 1;
}

}  // namespace varnock::audio::input
