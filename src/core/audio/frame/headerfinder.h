// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding the beacon's headers at the speed the keying is measured at.

#include "audio/frame/headersearch.h"
#include "audio/track/mixedsignal.h"

#include <list>
#include <optional>
#include <vector>

namespace varnock::audio::frame {

/// Looks for headers with both the gaps the beacon may use (5 and 9 units as it is heard,
/// 3 and 7 as standard Morse), at the unit the keying was measured at. A unit that moves
/// by more than 3 % starts the search again through all the sound still kept, so that
/// the frames heard before the speed was known (or while it was wrong) are found too.
class HeaderFinder {
 public:
  /// Searches the chunks of `signal` not yet searched, at `unitSeconds` (none: not known
  /// yet, and nothing is searched); returns the headers found, in the order of the gaps.
  std::vector<HeaderDetection> advance(const track::MixedSignal &signal,
                                       std::optional<double> unitSeconds);
  /// The first chunk it will read again (none while it does not search).
  std::optional<long long> firstChunkNeeded() const;

 private:
  std::list<HeaderSearch> m_searches;
};

}  // namespace varnock::audio::frame
