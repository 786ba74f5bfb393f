// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SigMF: a recording's samples in a .sigmf-data file and what they are in the JSON of the
// .sigmf-meta beside it (or both in a .sigmf archive). The reader needs from `global` the
// sample format and rate, and from each of the `captures` where its samples start, and
// where given their centre frequency, start time and header bytes.

#include "audio/iq/iqrecording.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::audio::iq {

/// The layout `meta` (the JSON) describes, its samples the `dataBytes` bytes (-1: up to
/// the end) from byte `dataOffset` of the source. Nothing, with the reason in `error` (naming the file `name`), where
/// it is no SigMF a reader can use: no or a real-valued datatype, no sample rate, more
/// than one channel, no data.
std::optional<IqLayout> ReadSigmfMeta(const QByteArray &meta, const QString &name,
                                      qint64 dataOffset, qint64 dataBytes, QString &error);

/// The data file a .sigmf-meta names (`core:dataset`, a file in the same folder), empty
/// where it names none and the data is the .sigmf-data of the same name.
QString SigmfDatasetName(const QByteArray &meta);

/// An RFC 3339 time (2024-05-01T10:21:33.560123Z, or with an offset such as +02:00) in
/// UTC, to the millisecond; nothing where it is none.
std::optional<QDateTime> Rfc3339Time(const QString &text);

}  // namespace varnock::audio::iq
