// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's options for an SDR's recordings and streams: raw I/Q samples'
// rate, centre and format, and sound over UDP.

#include "audio/iq/iqopen.h"
#include "cli/decoderun.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

namespace varnock::cli {

struct IqCommandLine {
  const QCommandLineOption rate{
      QStringLiteral("rate"),
      QStringLiteral("An I/Q recording's sample rate, Hz (250000, 250k, 2.4M): needed for raw "
                     "samples whose name does not say it, as Gqrx's and SatDump's do."),
      QStringLiteral("HZ")};
  const QCommandLineOption centre{
      QStringLiteral("centre"),
      QStringLiteral("An I/Q recording's centre frequency, MHz (435.800), over what the "
                     "recording says: needed where neither its metadata nor its name gives it."),
      QStringLiteral("MHZ")};
  const QCommandLineOption iqFormat{
      QStringLiteral("iq-format"),
      QStringLiteral("Raw I/Q samples' format as SigMF names it: %1. Needed where the file's "
                     "ending (.cf32, .cs16, .cu8, .cs8) does not say.")
          .arg(audio::iq::SampleFormatNames()),
      QStringLiteral("FORMAT")};
  const QCommandLineOption udp{
      QStringLiteral("udp"),
      QStringLiteral(
          "Listen for sound on this UDP port instead of reading inputs, as Gqrx sends it (raw "
          "signed 16-bit little-endian mono at 48 kHz; Gqrx's default port is 7355). For "
          "SDR++, add a Network sink to the radio's audio: protocol UDP, this computer's "
          "address and port, sample rate 48000, stereo off. PORT alone listens on this "
          "computer only; ADDRESS:PORT on that address (0.0.0.0:7355 for every network). "
          "Records are written as they are heard, each at the UTC its sound arrived; Ctrl+C "
          "ends it, keeping what was heard."),
      QStringLiteral("[ADDRESS:]PORT")};

  QList<QCommandLineOption> all() const { return {rate, centre, iqFormat, udp}; }
};

/// What the options say of I/Q recordings; `fail` reports a usage error and does not
/// return. Any of them makes inputs that are no SigMF and no WAV raw samples.
audio::iq::IqHints IqHintsFrom(const QCommandLineParser &parser, const IqCommandLine &given,
                               const std::function<void(const QString &)> &fail);

/// Where --udp says to listen: "7355", "0.0.0.0:7355", "[::]:7355"; nothing where the
/// text is none of these.
std::optional<UdpListen> UdpListenFrom(const QString &text);

/// Which options would give what `opening` lacks, for the end of its refusal: "give
/// --rate HZ and --centre MHZ"; empty where it lacks nothing they give.
QString IqOptionHint(const audio::iq::IqOpening &opening);

}  // namespace varnock::cli
