// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the beacon was not heard at all: no frame, no near miss, over longer than a
// frame lasts. Records are missing there, and a listener should know where, rather than
// take a pass for whole.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace varnock {

/// Follows what the sound decoder heard, in the order it tells it, and tells each span
/// without any of it that is longer than a frame: at least one frame was lost there
/// whole. Times are seconds from the start of the sound.
class BeaconSilence {
 public:
  /// The longest a frame lasts at the beacon's speed: a span without anything heard of
  /// it for longer than this lost a frame whole. Frames follow one another without a
  /// pause, so a shorter span may be the gap between two frames read.
  static constexpr double FrameSeconds = 70;

  explicit BeaconSilence(std::function<void(double fromSeconds, double toSeconds)> span);

  /// Something of the beacon was heard over this stretch: a frame, read whole, with gaps
  /// or as a near miss.
  void heard(double fromSeconds, double toSeconds);
  /// The sound ends here: the span since the last thing heard, when long enough.
  void finish(double endSeconds);

 private:
  std::function<void(double, double)> m_span;
  double m_lastHeard = 0;  // the end of the latest thing heard, or the start of the sound
};

/// "no beacon heard from 236 s to 520 s", and, where the start of the sound is known,
/// the same span in UTC: "no beacon heard from 236 s to 520 s (12:03:56 to 12:08:40 UTC)".
QString BeaconSilenceText(double fromSeconds, double toSeconds,
                          const std::optional<QDateTime> &startUtc = std::nullopt);

}  // namespace varnock
