// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/elementset.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace varnock::orbit {

namespace {

constexpr int LineLength = 69;

/// Why a set could not be read; `lineNumber` is the line at fault.
struct LineFault {
  // Counted from 1, so readSet passes the list index plus one.
  int lineNumber = 0;
  QString what;
};

/// Columns `first`..`last` (1-based, inclusive, as the format is documented).
QStringView columns(QStringView line, int first, int last) {
  // Columns 3..7 become mid(2, 5). Callers pass lines that checkLine has found to be full length,
  // so no field comes out short.
  return line.mid(first - 1, last - first + 1);
}

std::optional<double> decimalField(QStringView field) {
  bool ok = false;
  const double value = field.trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

/// A field written with an implied leading decimal point and a power of ten: " 28098-4"
/// is 0.28098e-4, "-13525-3" is -0.13525e-3.
std::optional<double> impliedExponentField(QStringView field) {
  const QString text = field.trimmed().toString();
  // One mantissa character, the exponent's sign and its digit are the least a field can hold; this
  // also keeps the index below from going negative.
  if (text.size() < 3) return std::nullopt;
  const QChar exponentSign = text.at(text.size() - 2);
  if (exponentSign != u'-' && exponentSign != u'+') return std::nullopt;
  QString mantissa = text.left(text.size() - 2);
  QString sign;
  // The sign has to come off before "0." is put in front: "-13525-3" is rebuilt as "-0.13525e-3",
  // whereas "0.-13525e-3" would not parse.
  if (mantissa.startsWith(u'-') || mantissa.startsWith(u'+')) {
    sign = mantissa.left(1);
    mantissa.remove(0, 1);
  }
  const QString written =
      sign + QStringLiteral("0.") + mantissa + QStringLiteral("e") + exponentSign + text.back();
  bool ok = false;
  const double value = written.toDouble(&ok);
  // The mantissa is tested by itself because a field such as "--4" leaves it empty once the sign
  // is removed.
  if (!ok || mantissa.isEmpty() || !text.back().isDigit()) return std::nullopt;
  return value;
}

/// Catalogue numbers past 99999 are written with a letter for the first two digits
/// ("Alpha-5": A is 10, I and O are skipped).
std::optional<int> catalogueField(QStringView field) {
  const QString text = field.trimmed().toString();
  if (text.isEmpty()) return std::nullopt;
  int high = 0;
  QString digits = text;
  const QChar first = text.front().toUpper();
  if (first.isLetter()) {
    if (first == u'I' || first == u'O' || first.unicode() > u'Z') return std::nullopt;
    // Each comparison takes off one for a skipped letter that lies before this one: J is 10 + 9 -
    // 1 = 18 and P is 10 + 15 - 2 = 23, so "J0001" reads as 180001.
    high = 10 + (first.unicode() - u'A') - (first > u'I') - (first > u'O');
    digits = text.mid(1);
    // The letter stands for the ten-thousands, so exactly four digits must follow it.
    if (digits.size() != 4) return std::nullopt;
  }
  bool ok = false;
  const int low = digits.toInt(&ok);
  // toInt takes a minus sign, which no catalogue number has.
  if (!ok || low < 0) return std::nullopt;
  return high * 10000 + low;
}

/// The epoch written as a two-digit year and a day of the year with its fraction; years
/// 57..99 are the 1900s, as the format was defined in 1957.
std::optional<UtcSeconds> epochField(QStringView yearField, QStringView dayField) {
  bool yearOk = false;
  const int twoDigits = yearField.toInt(&yearOk);
  const std::optional<double> day = decimalField(dayField);
  // Day 1.0 is midnight at the start of 1 January; the upper bound leaves room for the whole of
  // day 366.
  if (!yearOk || !day || *day < 1.0 || *day >= 367.0) return std::nullopt;
  const int year = twoDigits < 57 ? 2000 + twoDigits : 1900 + twoDigits;
  const qint64 newYear = QDate(1970, 1, 1).daysTo(QDate(year, 1, 1));
  // Days are counted from 1, hence the one taken off: year 70 with day 2.5 gives 1.5 days after
  // the start of 1970, in seconds.
  return (double(newYear) + (*day - 1.0)) * SecondsPerDay;
}

// Looks at the first two characters and not at the length, so that a cut or damaged element line
// is still recognised and reported by checkLine instead of being passed over as other text.
bool isElementLine(QStringView line, QChar number) {
  return line.size() >= 2 && line.at(0) == number && line.at(1) == u' ';
}

/// The line as the format has it, or the fault that makes it unusable.
std::optional<LineFault> checkLine(QStringView line, int lineNumber) {
  // The length comes first, since the check digit's position and every column cut later depend on
  // it.
  if (line.size() != LineLength) {
    return LineFault{lineNumber, QStringLiteral("the line has %1 characters where an element line "
                                                "has %2")
                                     .arg(line.size())
                                     .arg(LineLength)};
  }
  const QChar written = line.at(LineLength - 1);
  const int sum = ElementLineCheckDigit(line);
  // Tested before digitValue, which gives -1 for a character that is no digit and would produce a
  // misleading message about the sum.
  if (!written.isDigit()) {
    return LineFault{
        lineNumber,
        QStringLiteral("the last column should be a check digit, not '%1'").arg(written)};
  }
  if (written.digitValue() != sum) {
    return LineFault{lineNumber,
                     QStringLiteral("the check digit is %1, but the line adds up to %2: "
                                    "a character was changed")
                         .arg(written)
                         .arg(sum)};
  }
  return std::nullopt;
}

/// The fields of line 1 that SGP4 needs, or what is wrong with them.
std::optional<LineFault> readLine1(QStringView line, int lineNumber, ElementSet &set) {
  const std::optional<int> catalogue = catalogueField(columns(line, 3, 7));
  const std::optional<UtcSeconds> epoch = epochField(columns(line, 19, 20), columns(line, 21, 32));
  const std::optional<double> bstar = impliedExponentField(columns(line, 54, 61));
  // All three fields are parsed before anything is stored, so a fault here leaves `set` untouched.
  if (!catalogue)
    return LineFault{lineNumber, QStringLiteral("the catalogue number is unreadable")};
  if (!epoch) return LineFault{lineNumber, QStringLiteral("the epoch is unreadable")};
  if (!bstar) return LineFault{lineNumber, QStringLiteral("the drag term B* is unreadable")};
  set.catalogueNumber = *catalogue;
  set.designator = columns(line, 10, 17).trimmed().toString();
  set.epoch = *epoch;
  set.bstarPerEarthRadius = *bstar;
  set.line1 = line.toString();
  return std::nullopt;
}

// Needs `set` already filled by readLine1. Fields are stored as they are read, so after a fault
// the set is half filled and the caller must drop it.
std::optional<LineFault> readLine2(QStringView line, int lineNumber, ElementSet &set) {
  const std::optional<int> catalogue = catalogueField(columns(line, 3, 7));
  // An unreadable number is an empty optional, which never equals a number, so it is reported here
  // too.
  if (catalogue != set.catalogueNumber) {
    return LineFault{lineNumber, QStringLiteral("its catalogue number differs from the line "
                                                "before")};
  }
  // One row for each angle: its columns, the member it fills, its largest value in degrees and its
  // name for the message.
  struct Angle {
    int first, last;
    double ElementSet::*member;
    double limit;
    const char16_t *name;
  };
  static constexpr Angle Angles[] = {
      {9, 16, &ElementSet::inclinationDeg, 180, u"inclination"},
      {18, 25, &ElementSet::raanDeg, 360, u"right ascension of the node"},
      {35, 42, &ElementSet::argumentOfPerigeeDeg, 360, u"argument of perigee"},
      {44, 51, &ElementSet::meanAnomalyDeg, 360, u"mean anomaly"},
  };
  for (const Angle &angle : Angles) {
    const std::optional<double> value = decimalField(columns(line, angle.first, angle.last));
    // Both ends are allowed, so an angle printed as 360.0000 is accepted.
    if (!value || *value < 0 || *value > angle.limit) {
      return LineFault{lineNumber, QStringLiteral("the %1 is unreadable or out of range")
                                       .arg(QString::fromUtf16(angle.name))};
    }
    set.*angle.member = *value;
  }
  const QStringView eccentricity = columns(line, 27, 33);
  const std::optional<double> digits = decimalField(eccentricity);
  if (!digits || eccentricity.trimmed().size() != eccentricity.size() ||
      !std::all_of(eccentricity.begin(), eccentricity.end(), [](QChar c) { return c.isDigit(); })) {
    return LineFault{lineNumber, QStringLiteral("the eccentricity is unreadable")};
  }
  // Seven digits scaled by 1e-7: "0012345" is 0.0012345, and the largest, 9999999, stays below 1.
  set.eccentricity = *digits * 1e-7;
  const std::optional<double> meanMotion = decimalField(columns(line, 53, 63));
  // Written as a negated comparison so that NaN is refused as well.
  if (!meanMotion || !(*meanMotion > 0)) {
    return LineFault{lineNumber, QStringLiteral("the mean motion is unreadable or not positive")};
  }
  set.meanMotionRevPerDay = *meanMotion;
  set.line2 = line.toString();
  return std::nullopt;
}

/// Reads the set whose line 1 is `lines[at]`, with the name line before it if any.
std::optional<LineFault> readSet(const QList<QStringView> &lines, qsizetype at, ElementSet &set) {
  const int number1 = int(at) + 1;
  if (auto fault = checkLine(lines.at(at), number1)) return fault;
  if (auto fault = readLine1(lines.at(at), number1, set)) return fault;
  if (at + 1 >= lines.size() || !isElementLine(lines.at(at + 1), u'2')) {
    return LineFault{number1, QStringLiteral("line 1 of a set is not followed by its line 2")};
  }
  if (auto fault = checkLine(lines.at(at + 1), number1 + 1)) return fault;
  if (auto fault = readLine2(lines.at(at + 1), number1 + 1, set)) return fault;
  if (at > 0 && !lines.at(at - 1).trimmed().isEmpty() && !isElementLine(lines.at(at - 1), u'1') &&
      !isElementLine(lines.at(at - 1), u'2')) {
    QStringView name = lines.at(at - 1).trimmed();
    if (name.startsWith(u"0 ")) name = name.mid(2).trimmed();  // Celestrak's three-line form
    set.name = name.toString();
  }
  return std::nullopt;
}

}  // namespace

int ElementLineCheckDigit(QStringView line) {
  int sum = 0;
  for (QChar c : line.left(LineLength - 1)) {
    // Letters, spaces, points and plus signs add nothing: "1 25-" adds up to 1 + 2 + 5 + 1 = 9.
    // The check digit's own column is left out.
    if (c.isDigit()) sum += c.digitValue();
    if (c == u'-') sum += 1;
  }
  return sum % 10;
}

ElementSetReading ReadElementSets(QStringView text) {
  QList<QStringView> lines;
  // Trailing space goes, including the carriage return of CRLF text, which would otherwise make a
  // line one character too long.
  for (QStringView line : text.split(u'\n')) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    // Blank lines are kept so that index plus one remains the line number in messages.
    lines.append(line);
  }
  ElementSetReading reading;
  for (qsizetype at = 0; at < lines.size(); ++at) {
    if (isElementLine(lines.at(at), u'2')) {
      if (at == 0 || !isElementLine(lines.at(at - 1), u'1')) {
        reading.problems.append(
            QStringLiteral("line %1: line 2 of a set without its line 1").arg(at + 1));
      }
      continue;
    }
    // Names, blank lines and other text are passed over without a message.
    if (!isElementLine(lines.at(at), u'1')) continue;
    ElementSet set;
    if (const auto fault = readSet(lines, at, set)) {
      reading.problems.append(
          QStringLiteral("line %1: %2").arg(fault->lineNumber).arg(fault->what));
      continue;
    }
    reading.sets.append(set);
  }
  return reading;
}

std::optional<ElementSet> PickElementSet(const ElementSetReading &reading, int catalogueNumber,
                                         QString &problem) {
  std::optional<ElementSet> latest;
  for (const ElementSet &set : reading.sets) {
    if (set.catalogueNumber != catalogueNumber) continue;
    // Strictly later, so of two sets with the same epoch the first in the text is kept.
    if (!latest || set.epoch > latest->epoch) latest = set;
  }
  if (latest) return latest;
  problem = QStringLiteral("no element set for catalogue number %1").arg(catalogueNumber);
  // The wanted set may be one of those dropped, so the reasons go into the message. When a set is
  // found, `problem` is left as it was.
  if (!reading.problems.isEmpty()) problem += QStringLiteral("; ") + reading.problems.join(u"; ");
  return std::nullopt;
}

QString ElementSetAgeWarning(const ElementSet &set, UtcSeconds now) {
  const double days = (now - set.epoch) / SecondsPerDay;
  // Exactly 14 days gives no warning, nor does an epoch after `now`, where the age is negative.
  if (days <= StaleAfterDays) return {};
  return QStringLiteral(
             "the element set is %1 days old (epoch %2): passes and Doppler drift "
             "as a set ages; load a newer one")
      .arg(int(std::floor(days)))
      .arg(DateTimeFrom(set.epoch).toString(QStringLiteral("yyyy-MM-dd hh:mm 'UTC'")));
}

}  // namespace varnock::orbit
