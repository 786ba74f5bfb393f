// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/sharestamp.h"
#include "audio/iq/iqopen.h"
#include "cli/orbitsource.h"
#include "cli/recordformats.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace varnock::cli {

/// Where to listen for sound over UDP.
struct UdpListen {
  QString address;  ///< empty: this computer only
  int port = 7355;
};

struct DecodeOptions {
  QStringList inputs;  ///< file names; "-" is standard input
  bool audio = false;  ///< every input is a recording, standard input too
  bool heard = false;  ///< what a recording sounds like in Morse, to standard error
  /// When each recording began, in the order the recordings are named, over what they
  /// say: none, or one for each recording among the inputs.
  QList<QDateTime> startsUtc;
  std::optional<double> pitchHz;  ///< where to listen for the beacon
  bool wholeFramesOnly = false;   ///< no records with unreadable groups from sound
  bool scan = false;
  bool follow = false;
  bool quiet = false;
  FormatKind format = FormatKind::Text;
  std::optional<ChannelIndex> channel;
  qint64 reportRecord = 1;
  QString outputFile;  ///< empty: standard output
  QChar localeSeparator = u'.';
  /// With it, records heard at a known UTC get where the satellite was (csv and json),
  /// and an I/Q recording's Doppler is taken out as it predicts.
  std::optional<orbit::StationOrbit> orbit;
  bool store = false;  ///< every record into the archive, before it is written out
  /// Where the satellite was, for records stored with a known UTC: the orbit above, or
  /// the window's station and orbit settings.
  std::optional<orbit::StationOrbit> storeOrbit;
  bool history = false;          ///< the archive's records rather than the inputs'
  std::optional<qint64> fromMs;  ///< the history from this UTC on
  std::optional<qint64> toMs;    ///< and up to this one, both included
  QString archivePath;           ///< the archive's file
  /// Every record stored is queued to be shared, with this stamp (--share).
  std::optional<archive::ShareStamp> share;
  /// What the options say of I/Q recordings.
  audio::iq::IqHints iq;
  double beaconHz = orbit::Xw1BeaconHz;  ///< the beacon's downlink
  /// Listen for sound over UDP instead of reading inputs.
  std::optional<UdpListen> udp;
};

/// Exit statuses.
enum ExitStatus { Decoded = 0, NoneDecoded = 1, UsageOrInputError = 2 };

/// Whether `input` is read as a recording: when told so, when its first bytes are a
/// recording's, or its name an I/Q recording's. Standard input is a log unless told, or
/// unless the options describe raw I/Q samples.
bool ReadsAsRecording(const DecodeOptions &options, const QString &input);

/// Decodes every input in turn; writes records to `out` (or the output file) and
/// diagnostics to `err`. Returns the exit status.
int RunDecoder(const DecodeOptions &options, std::FILE *out, std::FILE *err);

/// Writes the archive's records (--history). Returns the exit status.
int RunHistory(const DecodeOptions &options, std::FILE *out, std::FILE *err);

/// Writes and flushes; false, with errno set, when the bytes did not all go out.
bool WriteOut(std::FILE *stream, const QByteArray &bytes);

/// Asks a --follow run to end after its current read (safe from a signal handler).
void RequestStop();

/// Notes, first thing in main(), whether standard input and output were closed when the
/// program started, and keeps their descriptors from being taken by the next file opened.
void NoteStandardInputState();
bool StandardInputWasClosed();
bool StandardOutputWasClosed();

}  // namespace varnock::cli
