// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// XW-1's element sets as they were published, for the orbit tests and the element files
// the others write.

#include "orbit/elementset.h"
#include "orbit/sgp4.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace varnock::testing {

/// The set of 2016-12-18 05:16 UTC.
inline const QString Xw1Line1 =
    QStringLiteral("1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998");
inline const QString Xw1Line2 =
    QStringLiteral("2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813");

inline orbit::ElementSet Xw1Set() {
  return orbit::ReadElementSets(Xw1Line1 + u'\n' + Xw1Line2).sets.value(0);
}

/// The set as an element file holds it, under its name.
inline QByteArray Xw1SetFile() {
  return "XIWANG-1 (HOPE-1)\n" + (Xw1Line1 + u'\n' + Xw1Line2 + u'\n').toLatin1();
}

/// Writes Xw1SetFile() at `path`; false where it cannot.
inline bool WriteXw1SetFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(Xw1SetFile()) == Xw1SetFile().size();
}

inline orbit::Sgp4 Xw1Model() {
  QString problem;
  return *orbit::Sgp4::FromElements(Xw1Set(), problem);
}

}  // namespace varnock::testing
