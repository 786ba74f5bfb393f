// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding the sound an SDR program sends over UDP, live: each record as it is heard,
// with the UTC its sound arrived, and lost datagrams as silence of their length.

#include "audio/input/udpsound.h"
#include "audio/recordingdecoder.h"

#include <QString>

#include <optional>

namespace varnock::audio {

/// Decodes `stream` until sink.stopRequested() says stop (asked a few times a second),
/// then what it still holds. Frames heard across lost sound are near misses. At the end,
/// sink.notice is told what was lost or left out. The reason where the socket failed.
std::optional<QString> DecodeUdpSound(input::UdpSound &stream, const RecordingSettings &settings,
                                      const RecordingSink &sink);

}  // namespace varnock::audio
