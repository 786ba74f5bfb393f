// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace varnock::cli {

/// The sound format whose signature a stream's first bytes carry ("FLAC", "WAV", "Ogg",
/// "MP3", ...); empty when they carry none. For a stream read as a log that was meant to
/// be a recording: the bytes are gone by the time anyone could look again.
QString SoundFormatOfHead(const QByteArray &head);

}  // namespace varnock::cli
