// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// varnock-decode run as a separate program, as a user runs it, for the tests of the
// command line. VARNOCK_DECODE is the program's path.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace varnock::testing {

/// A frame's codes whose channel 3 reads 123 (mW), and channel 2 -13 (C).
inline const QStringList DecodeCodes = {"TTT", "TTA", "TAV", "AUV", "EEE", "AUE", "TAT",
                                        "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"};

struct DecodeResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

/// Where varnock-decode looks for its settings and its data. Settings of no one's by
/// default: a station set in the user's own would give stored records where the
/// satellite was.
struct DecodeHomes {
  QString config = QStringLiteral("/nonexistent");
  QString data;  ///< the test's own when empty
};

/// Runs varnock-decode with `input` on its standard input, in `locale`; killed after
/// two minutes, as a hang: the sanitizer build on a busy machine takes tens of seconds to
/// give the history of tens of thousands of records.
inline DecodeResult RunDecode(const QStringList &arguments, const QByteArray &input = {},
                              const QString &locale = QStringLiteral("C.UTF-8"),
                              const DecodeHomes &homes = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), locale);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homes.config);
  if (!homes.data.isEmpty()) environment.insert(QStringLiteral("XDG_DATA_HOME"), homes.data);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VARNOCK_DECODE), arguments);
  process.waitForStarted();
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(120000)) process.kill();
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// The records of JSON Lines output.
inline QList<QJsonObject> JsonRecords(const QByteArray &out) {
  QList<QJsonObject> records;
  for (const QByteArray &line : out.split('\n')) {
    if (!line.isEmpty()) records << QJsonDocument::fromJson(line).object();
  }
  return records;
}

/// The beacon line of each record of JSON Lines output.
inline QStringList RecordLines(const QByteArray &jsonOut) {
  QStringList lines;
  for (const QJsonObject &record : JsonRecords(jsonOut)) lines << record["line"].toString();
  return lines;
}

}  // namespace varnock::testing
