// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The values varnock-synth's options take, read from their text. Each reader gives what
// is wrong with the value, in a sentence that names the option, or an empty text and the
// value.

#include "beaconsynth.h"
#include "recordingwriter.h"
#include "sweeppasses.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnock::synth {

/// One value of an option, as given or by default.
struct OptionValue {
  QString option;  ///< its long name, without the dashes
  QString text;
};

/// "--NAME takes SHAPE, not 'TEXT'".
QString Takes(const OptionValue &value, const QString &shape);

/// A finite number.
QString ReadNumber(const OptionValue &value, double &number);
/// Numbers separated by colons, from `fewest` to `most` of them, every one finite.
QString ReadNumbers(const OptionValue &value, int fewest, int most, const char *shape,
                    std::vector<double> &numbers);
/// LOW:HIGH, or one number for both; LOW no more than HIGH.
QString ReadRange(const OptionValue &value, double &low, double &high);

/// Thirteen groups of three cut-number characters, as the beacon sends them.
QString ReadCodes(const OptionValue &value, QStringList &codes);
/// HZ:DB, HZ:DB:keyed or HZ:DB:keyed:WPM.
QString ReadInterferer(const OptionValue &value, Interferer &interferer);
/// PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER]: period, width and depth over 0, jitter 0 to 0.5.
QString ReadSpinFading(const OptionValue &value, SpinFading &spin);
/// VARIANT:SNR_DB:PASS[:FRAMES], the pass of the sweep it names; FRAMES by default as
/// many as the full plan's passes hold.
QString ReadSweepPass(const OptionValue &value, SweepPass &pass);

/// wav16, wav24, wav32, wavfloat, flac, ogg, opus or mp3 (wav, oga too), in any case.
std::optional<RecordingFormat> FormatNamed(const QString &name);
/// The format a file name's ending says; 16-bit WAV for any other.
RecordingFormat FormatOfPath(const QString &path);

}  // namespace varnock::synth
