// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Element sets as NORAD publishes them: two lines of fixed columns, each ending in a
// check digit, often after a line with the object's name. A set is taken whole or not
// at all: a bad line costs its set, with a message that names the line and what is wrong.

#include "orbit/utctime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace varnock::orbit {

/// XW-1 (HO-68), 2009-072B.
inline constexpr int Xw1CatalogueNumber = 36122;

/// Mean elements of one set, in the units the lines give them.
struct ElementSet {
  QString name;  ///< the line before the set, empty for a two-line set
  int catalogueNumber = 0;
  QString designator;  ///< international designator as written, "09072B"
  UtcSeconds epoch = 0;
  double meanMotionRevPerDay = 0;
  double eccentricity = 0;  ///< 0..1
  double inclinationDeg = 0;
  double raanDeg = 0;  ///< right ascension of the ascending node
  double argumentOfPerigeeDeg = 0;
  double meanAnomalyDeg = 0;
  double bstarPerEarthRadius = 0;  ///< the drag term B*
  QString line1;
  QString line2;
};

/// The sets a text holds, and what was wrong with the lines that made none.
struct ElementSetReading {
  QList<ElementSet> sets;
  /// One sentence a bad set, naming its line: "line 3: the check digit is 4, but ...".
  QStringList problems;
};

/// Reads every two- and three-line set in `text`; lines are counted from 1.
ElementSetReading ReadElementSets(QStringView text);

/// The set for `catalogueNumber`, the latest by epoch where the text has several. With
/// none, `problem` says so and repeats what was wrong with the text's bad lines.
std::optional<ElementSet> PickElementSet(const ElementSetReading &reading, int catalogueNumber,
                                         QString &problem);

/// The check digit of a line's first 68 columns: its digits added up, a minus sign
/// counting as 1, modulo 10.
int ElementLineCheckDigit(QStringView line);

/// Sets older than this are worth replacing: the prediction drifts by seconds a day.
inline constexpr double StaleAfterDays = 14.0;

/// A warning for a set older than two weeks at `now`, naming its age in days; empty for a
/// fresher one.
QString ElementSetAgeWarning(const ElementSet &set, UtcSeconds now);

}  // namespace varnock::orbit
