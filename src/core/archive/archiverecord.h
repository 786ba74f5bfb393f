// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What goes into the archive and what comes back out of it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace varnock::archive {

enum class SourceKind {
  Recording,   ///< a recording of a pass, by its file name and its content's hash
  SoundInput,  ///< a sound card or other input listened to, by its name
  Paste,       ///< records pasted or typed into the window and added by hand
  Log,         ///< a text log varnock-decode read
};

/// "recording", "sound input", "paste", "log": as the archive keeps them and exports say.
QString SourceKindName(SourceKind kind);
std::optional<SourceKind> SourceKindNamed(QStringView name);

struct Source {
  SourceKind kind = SourceKind::Log;
  QString name;
  /// The SHA-256 of a recording's content, 32 bytes; empty where it is not known. The
  /// same content under another name is the same source.
  QByteArray sha256;

  friend bool operator==(const Source &, const Source &) = default;
};

/// What the sound decoder measured of a frame.
struct Measurements {
  std::optional<double> pitchHz;
  std::optional<double> snrDb;  ///< the key-down tone over the noise in 2,500 Hz
  std::optional<double> wpm;
  std::optional<double> confidence;  ///< that every group read is right, 0..1
  /// The frame as heard, with what each unreadable group sounded like in brackets.
  std::optional<QString> heardAs;

  friend bool operator==(const Measurements &, const Measurements &) = default;
};

/// Where the satellite was at the frame, seen from the station; none where not known.
struct Geometry {
  std::optional<double> azimuthDeg;    ///< from true north through east, 0..360
  std::optional<double> elevationDeg;  ///< above the horizon, -90..90
  std::optional<double> rangeKm;
  std::optional<double> dopplerHz;  ///< on the beacon's downlink

  bool known() const { return azimuthDeg || elevationDeg || rangeKm || dopplerHz; }
  friend bool operator==(const Geometry &, const Geometry &) = default;
};

/// An orbital element set as the archive keeps it, so that the geometry of the records
/// worked out with it can be worked out again. One set is kept once, by its two lines.
struct KeptElementSet {
  int catalogueNumber = 0;
  QString name;  ///< the line before the set; empty for a two-line set
  QString line1;
  QString line2;
  qint64 epochUtcMs = 0;  ///< the set's epoch, milliseconds since 1970 UTC

  friend bool operator==(const KeptElementSet &, const KeptElementSet &) = default;
};

/// One source's reading of a frame, as it goes in.
struct Reading {
  QString line;                 ///< normalised, 52 characters; "???" for each group not read
  std::optional<qint64> utcMs;  ///< milliseconds since 1970 UTC; none when not known
  Source source;
  /// Seconds from the start of the recording, or of listening, to the frame.
  std::optional<double> offsetSeconds;
  /// For a line read from a text (a log, a paste): where it stands in which text
  /// (TextKeys). The same key is the same reading.
  QByteArray textKey;
  Measurements measured;
  /// Where the satellite was at `utcMs`; kept only with a UTC. A record takes it from its
  /// first reading, or from a later one of exactly its own UTC where it had none.
  Geometry geometry;
  /// The set the geometry was worked out with.
  std::optional<KeptElementSet> elementSet;
};

/// What storing one reading did.
enum class Stored {
  NewRecord,      ///< a frame not in the archive before
  NewSource,      ///< a frame already there, heard by another source too
  BetterReading,  ///< a reading already there, now with more of its groups
  AlreadyThere,   ///< nothing new
};

/// One source's reading of a record, as it comes back.
struct ArchivedReading {
  Source source;
  QString line;
  std::optional<qint64> utcMs;
  std::optional<double> offsetSeconds;
  QByteArray textKey;
  Measurements measured;
  int unreadableGroups = 0;
};

/// A record: one frame, its line as every source together read it, and each reading,
/// the best first (the fewest unreadable groups, then the most confident).
struct ArchivedRecord {
  qint64 id = 0;
  std::optional<qint64> utcMs;
  QString line;
  Geometry geometry;
  std::optional<qint64> elementSetId;  ///< the set it was worked out with (elementSets())
  QList<ArchivedReading> readings;
};

}  // namespace varnock::archive
