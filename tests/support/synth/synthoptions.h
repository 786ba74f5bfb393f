// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// varnock-synth's command line: a table of its options, each with its value's shape, its
// default, its help and what it sets, and the request a command line makes of them.

#include "beaconsynth.h"
#include "recordingwriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

class QCommandLineParser;

namespace varnock::synth {

/// An SDR's I/Q recording of the pass instead of its sound.
struct IqRequest {
  double rateHz = 0;  ///< complex samples a second
  QString datatype = QStringLiteral("cf32_le");
  double centreOffsetHz = 7000;  ///< the band's centre less the beacon's frequency
  double beaconHz = 435.790e6;
  QString elementFile;      ///< the orbit the Doppler is taken from, with
  QString station;          ///< the station; both empty: no Doppler
  bool sweepOrbit = false;  ///< the sweep's orbit and station instead
  std::optional<QDateTime> start;
};

/// What a command line asks varnock-synth to write.
struct SynthRequest {
  PassSettings settings;
  std::vector<QStringList> frameCodes;  ///< every frame's 13 codes
  RecordingFormat format = RecordingFormat::Wav16;
  int channels = 1;
  QString path;        ///< the recording to write
  bool truth = false;  ///< print what was sent
  /// The pitch a pass of the sweep tells the decoder to listen at, if it does.
  std::optional<double> listenPitchHz;
  /// A SigMF I/Q recording, named after `path` without its ending, instead of sound.
  std::optional<IqRequest> iq;
};

/// Gives the parser every option of the table, and --help.
void AddSynthOptions(QCommandLineParser &parser);

/// The request of a command line the parser has read; what is wrong with it if it makes
/// no sense, in a sentence that names the option.
std::variant<SynthRequest, QString> SynthRequestFrom(const QCommandLineParser &parser);

}  // namespace varnock::synth
