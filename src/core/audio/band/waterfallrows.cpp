// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/band/waterfallrows.h"

#include <algorithm>
#include <limits>

namespace varnock::audio::band {

namespace {
constexpr float Nothing = -std::numeric_limits<float>::infinity();
}

WaterfallRows::WaterfallRows(int spectraPerRow, int bins)
    : m_spectraPerRow(std::max(1, spectraPerRow)),
      m_gathering(std::size_t(std::max(0, bins)), Nothing),
      m_row(m_gathering.size(), Nothing) {}

bool WaterfallRows::add(std::span<const float> powerDb) {
  // A short spectrum leaves the bins it lacks as they were: silence, not stale power.
  const std::size_t n = std::min(powerDb.size(), m_gathering.size());
  for (std::size_t i = 0; i < n; ++i) m_gathering[i] = std::max(m_gathering[i], powerDb[i]);
  if (++m_gathered < m_spectraPerRow) return false;
  m_row.swap(m_gathering);
  std::fill(m_gathering.begin(), m_gathering.end(), Nothing);
  m_gathered = 0;
  return true;
}

}  // namespace varnock::audio::band
