// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a file is, from its name and its first bytes, and the words for a recording's
// format: FFmpeg's probe, held to the containers a recording comes in.

#include <QByteArray>
#include <QString>

struct AVInputFormat;
struct AVCodecParameters;

namespace varnock::audio::input {

/// Bytes looked at to say what a file is when it is no recording.
inline constexpr qint64 HeadBytes = 4096;

/// The containers a recording comes in, as FFmpeg names its demuxers. Others (pictures,
/// playlists, subtitles) are never handed to FFmpeg's demuxers, which keeps what a
/// hostile file can reach small.
inline constexpr const char *AudioContainers =
    "wav,w64,flac,ogg,mp3,aiff,au,caf,matroska,webm,mov,aac,wv,ape,amr,tta";

/// Keeps FFmpeg's own log from the user's terminal: our messages say what went wrong,
/// in our words.
void QuietFfmpeg();

/// What FFmpeg makes of a file's first bytes: the format, or nothing; `score` says how
/// sure it is (AVPROBE_SCORE_MAX: certain).
const AVInputFormat *ProbeHead(const QByteArray &head, int &score);

/// Whether `format` is one of AudioContainers.
bool IsAudioContainer(const AVInputFormat *format);

/// What a file that is no recording holds, from its first bytes, for a refusal: "is
/// empty", "holds text", "is <the format FFmpeg names>", "is in no sound format FFmpeg
/// reads".
QString DescribeHead(const QByteArray &head);

/// A recording's format for messages, from its container and the parameters of its
/// sound: "FLAC, 16-bit", "WAV, 24-bit integer", "Ogg Vorbis".
QString FormatName(const AVInputFormat *format, const AVCodecParameters &parameters);

/// Whether the file at `path` is meant to be read as a recording: its name ends as a
/// recording's does (".wav", ".flac", ...), or its first bytes are a sound format's. A
/// FIFO or device is never looked into: that would take its bytes.
bool LooksLikeRecording(const QString &path);

}  // namespace varnock::audio::input
