// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding an SDR's I/Q recording of a pass: its samples through the front end
// (iq/iqfrontend.h), which takes the beacon's Doppler out and makes sound of the band
// around it, and that sound through the beacon decoder, block by block.

#include "audio/iq/iqrecording.h"
#include "audio/recordingdecoder.h"

#include <QString>

#include <optional>

namespace varnock::audio {

/// Decodes `recording` to its end, as DecodeRecording does a sound recording: records
/// get their UTC from the recording's start (or settings.startUtc). With
/// settings.dopplerHz and a start the predicted Doppler is taken out; otherwise the
/// beacon is searched for and followed, and sink.notice says so where an orbit was
/// given. Nothing is decoded from a band that does not hold the beacon's frequency: the
/// reason says so.
std::optional<QString> DecodeIqRecording(iq::IqRecording &recording,
                                         const RecordingSettings &settings,
                                         const RecordingSink &sink);

/// Why the band of `recording` cannot hold the beacon at `beaconHz`; empty where it can.
QString BeaconOutsideBand(const iq::IqRecording &recording, double beaconHz);

}  // namespace varnock::audio
