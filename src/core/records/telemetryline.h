// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The received beacon line and its display form.
//
//   received  : bj1sa xw xw ttt tta tav ... xw xw   (any case, any blanks)
//   normalised: BJ1SAXWXWTTTTTATAV...XWXW           (52 characters)
//   display   : BJ1SA XW XW TTT TTA TAV ... XW XW   (69 characters)

#include "beaconframe.h"
#include "decoding/channels.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace varnock {

inline constexpr qsizetype TelemetryLineLength = beacon::FrameCharacters;
inline constexpr qsizetype DisplayLineLength = beacon::DisplayCharacters;
inline constexpr QStringView BeaconCallSign = beacon::CallSign;

/// A normalised line is telemetry when it is 52 characters long and starts with BJ1SA.
bool IsTelemetryLine(QStringView normalized);

/// Normalises a received line as it arrives, in pieces: upper case (keeping the length)
/// with every blank removed; tabs and all else stay. It keeps only the first 53
/// characters and counts the rest, so a line of any length costs the same memory, and
/// stops counting once the line cannot start with the call sign.
class NormalizedLine {
 public:
  /// Without `keepText` it only judges the line and text() stays empty.
  explicit NormalizedLine(bool keepText = true);

  void append(QStringView piece);
  void clear();

  /// Non-blank characters so far; exact while startsWithCallSign().
  qsizetype length() const { return m_length; }
  bool startsWithCallSign() const { return m_callSignSoFar && m_length >= BeaconCallSign.size(); }
  bool isTelemetry() const { return startsWithCallSign() && m_length == TelemetryLineLength; }
  /// The normalised line (its first 53 characters).
  QString text() const {
    return QString(reinterpret_cast<const QChar *>(m_kept.data()), m_keptSize);
  }

 private:
  std::array<char16_t, TelemetryLineLength + 1> m_kept{};
  qsizetype m_keptSize = 0;
  qsizetype m_length = 0;
  bool m_callSignSoFar = true;
  bool m_keepText;
};

/// Whether a received line is a telemetry line, without building its normalised form.
bool IsTelemetryLineReceived(QStringView line);

/// The normalised telemetry line of a received line, or nothing when it is not one.
std::optional<QString> AcceptTelemetryLine(QStringView line);

/// The three-character code of channel k in a normalised telemetry line, as received.
QStringView TelemetryFieldCode(QStringView normalized, ChannelIndex k);

/// The 69-character display line of a normalised telemetry line: the call sign, the four
/// marker groups and the thirteen codes, separated by single blanks.
QString FormatRecordLine(QStringView normalized);

/// The same, written to `out`, which must hold DisplayLineLength characters.
void WriteRecordLine(QStringView normalized, QChar *out);

/// The code of channel k in a display line (fewer characters, or none, when it is short).
QStringView DisplayFieldCode(QStringView displayLine, ChannelIndex k);

}  // namespace varnock
