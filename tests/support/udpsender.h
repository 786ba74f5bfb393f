// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound sent over UDP as Gqrx sends it, by udpsender.py, for the tests of varnock-decode
// --udp and of the receiver's UDP stream. UDP_SENDER is the script's path.

#include "beaconsynth.h"
#include "recordingwriter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <random>

namespace varnock::testing {

/// Two frames at 25 WPM and 10 dB in 48 kHz sound, as Gqrx sends it, written to `wav`
/// (16-bit mono) for udpsender.py; `error` says why it could not be written.
inline synth::Pass WriteUdpPass(const QString &wav, std::uint64_t seed, QString &error) {
  std::mt19937_64 random(seed);
  synth::PassSettings settings;
  settings.sampleRateHz = 48000;
  settings.wpm = 25;
  settings.snrDb = 10;
  settings.leadInSeconds = 1;
  settings.leadOutSeconds = 4;
  synth::Pass pass =
      synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, settings);
  synth::WriteRecording(wav, pass.samples, 48000, synth::RecordingFormat::Wav16, 1, error);
  return pass;
}

/// A UDP port of the test program's own, from its process id: test programs run side by
/// side, and each needs ports no other takes.
inline int TestUdpPort(int base, int offset) {
  return base + int(QCoreApplication::applicationPid() % 20000) + offset;
}

/// Starts sending `wav` (16-bit mono) to `port` at `speed` times real time, leaving out
/// `lost` datagrams from `firstLost` on.
inline void StartUdpSender(QProcess &sender, const QString &wav, int port, double speed,
                           int firstLost = 0, int lost = 0) {
  QStringList arguments{QStringLiteral(UDP_SENDER), wav, QString::number(port),
                        QString::number(speed)};
  if (lost > 0) arguments << QString::number(firstLost) << QString::number(lost);
  sender.start(QStringLiteral("/usr/bin/python3"), arguments);
}

/// The same, waiting until it is all sent.
inline void SendOverUdp(const QString &wav, int port, double speed, int firstLost = 0,
                        int lost = 0) {
  QProcess sender;
  StartUdpSender(sender, wav, port, speed, firstLost, lost);
  QVERIFY(sender.waitForFinished(120000));
  QCOMPARE(sender.exitCode(), 0);
}

}  // namespace varnock::testing
