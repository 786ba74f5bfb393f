// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A recording on standard input, for varnock-decode.

#include <QString>

#include <memory>

class QTemporaryFile;

namespace varnock::cli {

/// Copies standard input to a temporary file, which a recording must be: its format
/// may need to be read from both ends. Nothing on failure, with the reason in `error`.
std::unique_ptr<QTemporaryFile> SpoolStandardInput(QString &error);

}  // namespace varnock::cli
