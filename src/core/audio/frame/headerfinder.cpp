// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/headerfinder.h"

#include "audio/common/decoderlog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnock::audio::frame {

namespace {
/// The gaps a beacon may use: as it is heard (5 and 9 units), and standard Morse.
constexpr std::pair<double, double> GapChoices[] = {{5, 9}, {3, 7}};
/// A new speed estimate this far from the one the searches use restarts them.
constexpr double UnitTolerance = 0.03;
}  // namespace

std::vector<HeaderDetection> HeaderFinder::advance(const track::MixedSignal &signal,
                                                   std::optional<double> unitSeconds) {
  if (unitSeconds) {
    const double unitChunks = ChunksOfSeconds(*unitSeconds);
    if (m_searches.empty() ||
        std::abs(m_searches.front().unitChunks() - unitChunks) > UnitTolerance * unitChunks) {
      qCDebug(decoderLog, "%.2f s: searching for headers at a unit of %.1f ms from %.2f s",
              SecondsOfChunks(double(signal.available())), *unitSeconds * 1000,
              SecondsOfChunks(double(signal.firstKept())));
      m_searches.clear();
      for (const auto &[charGap, wordGap] : GapChoices) {
        m_searches.emplace_back(double(signal.firstKept()), unitChunks, charGap, wordGap);
      }
    }
  }
  std::vector<HeaderDetection> found;
  for (HeaderSearch &search : m_searches) {
    for (const HeaderDetection &detection : search.advance(signal)) found.push_back(detection);
  }
  return found;
}

std::optional<long long> HeaderFinder::firstChunkNeeded() const {
  std::optional<long long> first;
  for (const HeaderSearch &search : m_searches) {
    first = std::min(first.value_or(search.firstChunkNeeded()), search.firstChunkNeeded());
  }
  return first;
}

}  // namespace varnock::audio::frame
