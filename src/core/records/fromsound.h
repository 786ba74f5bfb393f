// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a record heard in sound has that one typed or pasted has not: when and where it
// was heard, and what the decoder measured of it.

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock {

/// Where a frame was heard: a recording, by its file name and its content, or a sound
/// input listened to, by its name.
struct SoundSource {
  bool live = false;  ///< a sound input rather than a recording
  QString name;
  /// A recording's SHA-256, where it could be read whole before it was decoded.
  QByteArray sha256;

  friend bool operator==(const SoundSource &, const SoundSource &) = default;
};

struct FromSound {
  /// From the start of the recording (or of listening) to the frame's first element.
  double seconds = 0;
  std::optional<QDateTime> utc;  ///< the same instant, where the start is known
  double confidence = 0;         ///< that every group it holds (not "???") is right, 0..1
  /// The beacon's tone, Hz: two beacons in the band are told apart by it.
  std::optional<double> pitchHz;
  /// The key-down tone over the noise in 2,500 Hz over the frame, dB.
  std::optional<double> snrDb;
  std::optional<double> wpm;  ///< the speed the frame was read at
  /// For a frame with unreadable groups: the frame as heard, each of them in brackets with
  /// what it sounded like ("BJ1SA XW XW TTT [6?E] …").
  QString heardAs;
  SoundSource source;
};

/// When a record was heard, for a person: "43.5 s" from the start, and the UTC time where
/// it is known, "43.5 s (2014-10-17 20:14:43 UTC)". The seconds are written with
/// `decimalSeparator`.
QString HeardTimeText(const FromSound &sound, QChar decimalSeparator);

/// The time of day of `utc` to the nearest second, for a listener who knows the day:
/// "20:14:43 UTC".
QString UtcClockText(const QDateTime &utc);

}  // namespace varnock
