// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/passesrun.h"

#include "cli/decoderun.h"
#include "orbit/passes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <cmath>

namespace varnock::cli {

namespace {

/// Rise and set are found to a fraction of a second, but an element set predicts them to
/// a second or so at best: whole seconds.
QDateTime wholeSecond(orbit::UtcSeconds utc) { return orbit::DateTimeFrom(std::round(utc)); }

// Qt::ISODate drops fractions of a second, so the rounding has to come first: 59.6 s carries into
// the next minute instead of showing as 59.
QString isoUtc(orbit::UtcSeconds utc) { return wholeSecond(utc).toString(Qt::ISODate); }

/// Degrees to a tenth for a person, with the given decimal separator; a hundredth for
/// programs, which may compare or plot them.
QString degrees(double value, QChar separator, int decimals = 1) {
  // QString::number writes a full stop whatever the locale, so one replacement is enough: 12.34
  // gives "12.3", or "12,3" with a comma as separator.
  QString text = QString::number(value, 'f', decimals);
  if (separator != u'.') text.replace(u'.', separator);
  return text;
}

QString textTable(const orbit::PassPrediction &prediction, const orbit::StationOrbit &orbit,
                  QChar separator) {
  const QString satellite =
      orbit.set.name.isEmpty()
          ? QString::number(orbit.set.catalogueNumber)
          : QStringLiteral("%1 (%2)").arg(orbit.set.name).arg(orbit.set.catalogueNumber);
  // The three texts go into one arg call, which fills all places in a single pass; a "%2" inside a
  // satellite's name is therefore not taken for a place.
  QString text = QStringLiteral("Passes of %1 over %2, element set of %3\n")
                     .arg(satellite, orbit::StationText(orbit.tracker.station()),
                          orbit::DateTimeFrom(orbit.set.epoch)
                              .toString(QStringLiteral("yyyy-MM-dd hh:mm 'UTC'")));
  // The spacing matches the rows below: a time takes 19 characters and two blanks, as does "AOS
  // (UTC)" with its 12 blanks. Change the two together.
  text += QStringLiteral(
      "AOS (UTC)            TCA (UTC)            LOS (UTC)            "
      "Highest  AOS az  LOS az\n");
  const QString clock = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  for (const orbit::Pass &pass : prediction.passes) {
    // The first arg call fills %1 to %3, then each later one takes the lowest place left. Width 6
    // pads on the left, so 5.3 and 123.4 line up at the degree sign.
    text += QStringLiteral("%1  %2  %3  %4\u00b0 %5\u00b0 %6\u00b0\n")
                .arg(wholeSecond(pass.aos).toString(clock), wholeSecond(pass.tca).toString(clock),
                     wholeSecond(pass.los).toString(clock))
                .arg(degrees(pass.maxElevationDeg, separator), 6)
                .arg(degrees(pass.aosAzimuthDeg, separator), 6)
                .arg(degrees(pass.losAzimuthDeg, separator), 6);
  }
  return text;
}

QString csvTable(const orbit::PassPrediction &prediction) {
  // Stands even when there are no passes, so a reader of the file always finds the column names.
  QString text = QStringLiteral("aos,tca,los,max_elevation,aos_azimuth,los_azimuth\r\n");
  for (const orbit::Pass &pass : prediction.passes) {
    // The full stop is fixed here, not taken from the locale: a decimal comma would split a cell
    // in two. With it no cell can hold a comma, so none needs quotes.
    text += QStringList{isoUtc(pass.aos),
                        isoUtc(pass.tca),
                        isoUtc(pass.los),
                        degrees(pass.maxElevationDeg, u'.', 2),
                        degrees(pass.aosAzimuthDeg, u'.', 2),
                        degrees(pass.losAzimuthDeg, u'.', 2)}
                .join(u',') +
            QStringLiteral("\r\n");
  }
  return text;
}

/// A hundredth of a degree, as a JSON number.
double hundredths(double value) { return std::round(value * 100.0) / 100.0; }

/// JSON Lines, one object a pass, as the records are written.
QByteArray jsonLines(const orbit::PassPrediction &prediction) {
  QByteArray out;
  for (const orbit::Pass &pass : prediction.passes) {
    // QJsonObject keeps its keys sorted, so the output order is alphabetical, with "aos_azimuth"
    // right after "aos", and not the order written here.
    const QJsonObject object{
        {QStringLiteral("aos"), isoUtc(pass.aos)},
        {QStringLiteral("tca"), isoUtc(pass.tca)},
        {QStringLiteral("los"), isoUtc(pass.los)},
        {QStringLiteral("max_elevation"), hundredths(pass.maxElevationDeg)},
        {QStringLiteral("aos_azimuth"), hundredths(pass.aosAzimuthDeg)},
        {QStringLiteral("los_azimuth"), hundredths(pass.losAzimuthDeg)},
    };
    // Compact output has no line breaks of its own, which keeps each object on one line.
    out += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  }
  return out;
}

void say(std::FILE *err, const QString &message) {
  std::fprintf(err, "varnock-decode: %s\n", qPrintable(message));
}

}  // namespace

// Loads the orbit, predicts the passes, formats them all in memory and writes them in one go.
// Messages go to `err` alone, so `out` can be piped into another program.
int RunPasses(const PassesOptions &options, std::FILE *out, std::FILE *err) {
  QString problem;
  const std::optional<orbit::StationOrbit> orbit = LoadOrbit(options.orbit, problem);
  if (!orbit) {
    say(err, problem);
    return UsageOrInputError;
  }
  const orbit::UtcSeconds from = orbit::UtcSecondsFrom(options.from);
  const QString age = orbit::ElementSetAgeWarning(orbit->set, from);
  // `quiet` silences this warning and the "no pass" notice, but not errors or a problem met in the
  // prediction.
  if (!age.isEmpty() && !options.quiet) say(err, age);
  const orbit::PassPrediction prediction =
      orbit::PredictPasses(orbit->tracker, from, from + options.days * orbit::SecondsPerDay);
  // Not a reason to stop: whatever passes were found are still written, and the exit status
  // depends on them alone.
  if (!prediction.problem.isEmpty()) say(err, prediction.problem);

  QByteArray bytes;
  switch (options.format) {
    case FormatKind::Csv: bytes = csvTable(prediction).toUtf8(); break;
    case FormatKind::Json: bytes = jsonLines(prediction); break;
    // Every kind without a case of its own gets the text table, the only one that uses the
    // locale's separator.
    default: bytes = textTable(prediction, *orbit, options.localeSeparator).toUtf8(); break;
  }
  // fwrite may only fill the stream's buffer, so a full disk can first show up at the flush;
  // without checking both, lost output would count as success.
  if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out) !=
          std::size_t(bytes.size()) ||
      std::fflush(out) != 0) {
    say(err, QStringLiteral("cannot write the passes: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return UsageOrInputError;
  }
  // Comes after the write, so with no passes the text or CSV header still goes to `out`, while
  // JSON Lines leaves it empty.
  if (prediction.passes.isEmpty() && !options.quiet) {
    say(err, QStringLiteral("no pass in the %1 days from %2")
                 .arg(options.days)
                 .arg(options.from.toString(Qt::ISODate)));
  }
  return prediction.passes.isEmpty() ? NoneDecoded : Decoded;
}

}  // namespace varnock::cli
