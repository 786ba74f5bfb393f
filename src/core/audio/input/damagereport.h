// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kept a recording from being read whole, in words for the user.

#include "audio/input/soundtimeline.h"

#include <QString>

#include <vector>

namespace varnock::audio::input {

/// What the reader counted of a recording's damage so far.
struct ReadDamage {
  QString name;           ///< the recording's, as messages name it
  double rateHz = 0;      ///< its sample rate
  qint64 framesRead = 0;  ///< frames read, lost sound included
  /// Frames the recording says it holds; -1 where it does not say.
  qint64 framesStated = -1;
  QString readError;               ///< why its bytes could not be read on; empty: they could
  std::vector<LostSound> damaged;  ///< each place its sound was damaged, in order
  bool cut = false;                ///< it ends short of its sound
  qint64 notNumbers = 0;           ///< samples that are not numbers, read as silence
  double firstNotNumberSeconds = 0;
};

/// An amount of sound lost in seconds, as the messages give it: to a tenth of a second,
/// or a hundredth where a tenth would round a loss to nothing ("0.05").
QString LostSeconds(double seconds);

/// The words for it: "pass.flac is damaged at 13.3 s: 0.4 s of sound lost", a cut,
/// samples that are not numbers, a read error, each said once, joined by "; ". Empty
/// while the recording is whole.
QString DescribeDamage(const ReadDamage &damage);

}  // namespace varnock::audio::input
