// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A record as the Simple Downlink Share Convention (SiDS) sends it: the form fields of one
// HTTP POST, as SatNOGS DB's telemetry endpoint and other SiDS servers read them.

#include "archive/sharequeue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace varnock::sharing {

using FormFields = QList<std::pair<QString, QString>>;

/// The fields for `entry`'s record, in this order: noradID, source, timestamp (ISO 8601
/// UTC with milliseconds and Z), frame (the line's ASCII bytes in upper-case hexadecimal),
/// locator=longLat, longitude and latitude (unsigned, 5 decimals, with E/W and N/S); then,
/// where the archive knows them, azimuth and elevation (degrees, a tenth) and fDown (Hz,
/// the nominal downlink with the record's Doppler); and version (`software`). Nothing for
/// a record without a UTC.
std::optional<FormFields> SidsFields(const archive::ShareEntry &entry, const QString &software);

/// The fields as an application/x-www-form-urlencoded body.
QByteArray FormBody(const FormFields &fields);

/// "8.95564E", "49.73145N": a longitude or latitude as SiDS writes it.
QString SidsLongitude(double degrees);
QString SidsLatitude(double degrees);

}  // namespace varnock::sharing
