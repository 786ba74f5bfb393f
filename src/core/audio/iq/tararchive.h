// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files in a tar archive, as a .sigmf archive holds a recording's metadata and
// samples: where each file's bytes lie, so that the samples are read in place.

#include "audio/input/bytesource.h"

#include <QString>

#include <optional>
#include <vector>

namespace varnock::audio::iq {

struct TarMember {
  QString path;  ///< as the archive names it: "pass/pass.sigmf-meta"
  qint64 offset = 0;
  qint64 size = 0;
};

/// The regular files of the archive in `source` (which must be seekable), in their order:
/// POSIX ustar headers, with the longer names and sizes of pax and GNU headers. Nothing,
/// with the reason in `error`, where it is no tar archive or is damaged.
std::optional<std::vector<TarMember>> ListTarMembers(input::ByteSource &source, QString &error);

}  // namespace varnock::audio::iq
