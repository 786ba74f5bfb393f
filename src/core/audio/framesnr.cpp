// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framesnr.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnock::audio {

// Collects SNR reports in a queue and answers for a frame with the median of those that match it
// in time and pitch. Old reports are dropped from the front on each add, even when the new one is
// not kept, so reports must come in time order.
void FrameSnr::add(const DecoderStatus &status) {
  if (status.tone && std::isfinite(status.snrDb) && status.snrDb > -99) {
    m_reports.push_back({status.seconds, status.pitchHz, status.snrDb});
  }
  while (!m_reports.empty() && m_reports.front().seconds < status.seconds - KeptSeconds) {
    m_reports.pop_front();
  }
}

std::optional<double> FrameSnr::over(const frame::HeardFrame &frame) const {
  std::vector<double> snr;
  for (const Report &report : m_reports) {
    if (report.seconds < frame.startSeconds || report.seconds > frame.endSeconds) continue;
    if (std::abs(report.pitchHz - frame.pitchHz) > SamePitchHz) continue;
    snr.push_back(report.snrDb);
  }
  if (snr.empty()) return std::nullopt;
  // With an even count this is the upper of the two middle values: of four, index 2, the third
  // smallest.
  const auto middle = snr.begin() + std::ptrdiff_t(snr.size() / 2);
  std::nth_element(snr.begin(), middle, snr.end());
  return *middle;
}

}  // namespace varnock::audio
