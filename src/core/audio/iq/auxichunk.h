// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 'auxi' chunk SDR programs put into their I/Q WAV files: when the recording began
// and where the band is centred. SpectraVue and the programs that followed it (SDR#,
// HDSDR, SDRuno, ...) write it as a binary structure: the start and stop times as Windows
// SYSTEMTIME, then 32-bit words, the centre frequency first. SDR Console writes XML in
// UTF-16 instead.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::audio::iq {

struct AuxiFacts {
  QString form;  ///< "binary" or "SDR Console XML"; empty where the chunk says nothing
  std::optional<QDateTime> startUtc;
  std::optional<double> centreHz;
  std::optional<double> rateHz;  ///< where the XML form states one
};

/// What an 'auxi' chunk's payload says. The binary form's times are taken as UTC, as its
/// writers fill them; a time that is no real one (all zeros) is none.
AuxiFacts ReadAuxi(const QByteArray &payload);

}  // namespace varnock::audio::iq
