// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"

#include <QString>
#include <QStringView>

namespace varnock {

/// What a screen reader reads for the value box of `channel`, which shows `shown`: the
/// text with the channel's unit, as the unit label beside the box gives it to the eye.
/// Where the field's code does not decode, which the field only shows in red, the reading
/// says so; a "?" box whose code decodes has no value to read. Nothing for an empty box.
QString SpokenValue(ChannelIndex channel, QStringView shown, bool decodes);

}  // namespace varnock
