// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace varnock::archive {

/// The SHA-256 of a file's content, read in blocks; nothing when it cannot be read whole
/// (a FIFO or a device is not read at all: what it gives is gone once read), or when
/// `stopRequested` says stop.
std::optional<QByteArray> FileSha256(const QString &path,
                                     const std::function<bool()> &stopRequested = {});

}  // namespace varnock::archive
