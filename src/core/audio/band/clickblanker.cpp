// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/band/clickblanker.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::band {

void ClickBlanker::process(std::vector<float> &samples) {
  for (float &x : samples) {
    m_window.push_back(std::abs(x));
    if (m_window.size() > EnvelopeSamples) m_window.pop_front();
    const float envelope = *std::max_element(m_window.begin(), m_window.end());
    const bool loud = m_level > 0 && envelope > Threshold * m_level;
    m_loudRun = loud ? m_loudRun + 1 : 0;
    m_delay.push_back({x, loud});
    if (m_loudRun > Sustained) {
      // A signal, not a click: take its level at once and let it through.
      m_level = envelope / 2;
      for (Sample &s : m_delay) s.loud = false;
      m_loudRun = 0;
    }
    m_level += (std::min(envelope, Threshold * m_level + 1e-9f) - m_level) / LevelSamples;
    // Out comes the sample from the delay's far end, silenced if it was part of a click.
    if (m_delay.size() > std::size_t(DelaySamples)) {
      const Sample out = m_delay.front();
      m_delay.pop_front();
      if (out.loud) m_blankFor = BlankSamples;
      x = m_blankFor > 0 ? 0.0f : out.value;
      if (m_blankFor > 0) --m_blankFor;
    } else {
      x = 0;
    }
  }
}

}  // namespace varnock::audio::band
