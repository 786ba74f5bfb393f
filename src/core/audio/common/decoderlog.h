// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the decoder decides and why, for whoever looks into a recording it misreads:
// QT_LOGGING_RULES="varnock.decoder.debug=true" varnock-decode pass.flac

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(decoderLog)
