// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Element sets kept in files: one the user names, and the copy of the last set fetched
// from an address, so that a station without a network still knows the orbit.

#include "orbit/elementset.h"

#include <QString>

#include <optional>

namespace varnock::orbit {

/// The latest set for `catalogueNumber` in the file at `path`; nothing, with a message that
/// names the file (and any bad line in it), when it cannot be read or holds none.
std::optional<ElementSet> ReadElementFile(const QString &path, int catalogueNumber,
                                          QString &problem);

/// Where the last fetched sets are kept: the user's data folder, beside the archive
/// (~/.local/share/varnock/fetched-elements.tle).
QString FetchedElementsPath();

/// Replaces the kept copy with `text` whole, or leaves the old one as it was; false, with
/// the reason in `problem`, when it could not be written.
bool KeepFetchedElements(const QByteArray &text, QString &problem);

}  // namespace varnock::orbit
