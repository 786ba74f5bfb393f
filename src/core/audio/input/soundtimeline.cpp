// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/soundtimeline.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::input {

namespace {

// Packet timestamps are rounded to their time base (a millisecond in Matroska); closer
// than this to where the sound stands, a frame follows on without a gap.
constexpr double TimestampToleranceSeconds = 0.002;
// A jump in the timestamps beyond this is damage to the timestamps themselves, not
// sound lost: no pass lasts so long.
constexpr double MaxGapSeconds = 20 * 60;

}  // namespace

SoundTimeline::SoundTimeline(double rateHz) : m_rateHz(rateHz) {}

void SoundTimeline::setStreamStart(double seconds) { m_streamStartSeconds = seconds; }

void SoundTimeline::noteDamage(double atSeconds) {
  if (!m_damagedAtSeconds) m_damagedAtSeconds = atSeconds;
  m_damagedLast = true;
}

double SoundTimeline::packetSeconds(std::optional<double> stampSeconds) const {
  if (!stampSeconds || !m_originSeconds) return keptSeconds();
  return std::max(0.0, *stampSeconds - *m_originSeconds);
}

void SoundTimeline::packetRead(bool corrupt, std::optional<double> stampSeconds) {
  if (m_corruptAtSeconds) {
    m_lost.push_back({*m_corruptAtSeconds, 0});
    m_corruptAtSeconds.reset();
  }
  if (corrupt) m_corruptAtSeconds = packetSeconds(stampSeconds);
}

SoundTimeline::Placement SoundTimeline::place(std::optional<double> stampSeconds, qint64 frames) {
  Placement placement;
  if (stampSeconds) {
    const double seconds = *stampSeconds;
    if (!m_originSeconds) {
      m_originSeconds = seconds;
      // Sound lost before the first frame is still lost time, where the stream says
      // where it starts; otherwise the first frame is the start (codecs' start-up
      // padding makes the two differ by a few milliseconds in whole files).
      if (m_damagedAtSeconds && m_streamStartSeconds && *m_streamStartSeconds < seconds &&
          seconds - *m_streamStartSeconds <= MaxGapSeconds)
        m_originSeconds = m_streamStartSeconds;
    }
    const double expected = keptSeconds();
    const double offset = seconds - *m_originSeconds - expected;
    if (offset > TimestampToleranceSeconds && offset <= MaxGapSeconds) {
      const auto gap = qint64(std::llround(offset * m_rateHz));
      m_lost.push_back({expected, double(gap) / m_rateHz});
      placement.silentFrames = gap;
      m_framesKept += gap;
      m_damagedAtSeconds.reset();
    } else if (offset < -TimestampToleranceSeconds && offset >= -1) {
      // Overlapping what was already placed: the overlap is dropped, times stay true.
      placement.skippedFrames = std::min<qint64>(frames, std::llround(-offset * m_rateHz));
    } else if (std::abs(offset) > TimestampToleranceSeconds) {
      // Timestamps that leap out of any pass: they are damaged, the sound may not be.
      // They are taken from here on as if they followed on.
      *m_originSeconds += offset;
      noteDamage(expected);
    }
  }
  if (m_damagedAtSeconds) {
    // Damage that lost no time that the timestamps show: still damage, of unknown size.
    m_lost.push_back({*m_damagedAtSeconds, 0});
    m_damagedAtSeconds.reset();
  }
  m_damagedLast = false;
  placement.firstFrame = m_framesKept;
  m_framesKept += std::max<qint64>(0, frames - placement.skippedFrames);
  return placement;
}

bool SoundTimeline::endsInDamage(bool lengthStated) const {
  return m_damagedLast || (m_corruptAtSeconds && lengthStated);
}

std::vector<LostSound> SoundTimeline::damage(bool cutThere) const {
  std::vector<LostSound> damage = m_lost;
  if (m_damagedAtSeconds && !cutThere) damage.push_back({*m_damagedAtSeconds, 0});
  return damage;
}

}  // namespace varnock::audio::input
