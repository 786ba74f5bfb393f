// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionvalues.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace varnock::synth {

// Turns the text of command-line options into typed values, or into a sentence saying what is
// wrong. Each reader parses into locals and assigns its output only after every check has passed,
// so a failed call leaves the caller's value as it was. ReadNumbers does the splitting and number
// checks for ReadRange and ReadSpinFading, which add their own limits; the other compound readers
// split the text themselves. The two format functions report no error text: one gives nullopt for
// an unknown name, the other falls back to 16-bit WAV.
QString Takes(const OptionValue &value, const QString &shape) {
  return QStringLiteral("--%1 takes %2, not '%3'").arg(value.option, shape, value.text);
}

QString ReadNumber(const OptionValue &value, double &number) {
  bool ok = false;
  const double read = value.text.toDouble(&ok);
  if (!ok || !std::isfinite(read)) return Takes(value, QStringLiteral("a number"));
  number = read;
  return {};
}

QString ReadNumbers(const OptionValue &value, int fewest, int most, const char *shape,
                    std::vector<double> &numbers) {
  // Empty parts are kept on purpose: "1::2" gives three parts and the middle one fails to convert,
  // rather than passing as two numbers.
  const QStringList parts = value.text.split(u':');
  bool ok = parts.size() >= fewest && parts.size() <= most;
  std::vector<double> read;
  for (const QString &part : parts) {
    bool partOk = false;
    read.push_back(part.toDouble(&partOk));
    ok = ok && partOk && std::isfinite(read.back());
  }
  if (!ok) return Takes(value, QLatin1String(shape));
  numbers = read;
  return {};
}

QString ReadRange(const OptionValue &value, double &low, double &high) {
  std::vector<double> numbers;
  QString error = ReadNumbers(value, 1, 2, "LOW:HIGH or one number", numbers);
  if (!error.isEmpty()) return error;
  // With a single number, front and back are the same element, so "700" passes and sets both ends
  // to 700. "2500:300" is refused, not swapped.
  if (numbers.front() > numbers.back()) {
    return QStringLiteral("--%1: %2 is more than %3")
        .arg(value.option)
        .arg(numbers.front())
        .arg(numbers.back());
  }
  low = numbers.front();
  high = numbers.back();
  return {};
}

QString ReadCodes(const OptionValue &value, QStringList &codes) {
  // Upper-casing first lets lower-case groups through, and skipping empty parts allows spaces at
  // either end.
  const QStringList read =
      value.text.toUpper().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  static const QRegularExpression Code(QStringLiteral("^[AUVEBDNT46]{3}$"));
  bool ok = read.size() == 13;
  for (const QString &code : read) ok = ok && Code.match(code).hasMatch();
  if (!ok) {
    return QStringLiteral("--codes takes 13 groups of three of A U V E B D N T 4 6, not '%1'")
        .arg(value.text);
  }
  codes = read;
  return {};
}

QString ReadInterferer(const OptionValue &value, Interferer &interferer) {
  const QStringList parts = value.text.split(u':');
  Interferer read;
  // The frequency and level flags start false because both are required; the speed's starts true
  // because it may be left out.
  bool frequencyOk = false, levelOk = false, wpmOk = true;
  if (parts.size() >= 2) {
    read.frequencyHz = parts[0].toDouble(&frequencyOk);
    read.levelDb = parts[1].toDouble(&levelOk);
  }
  // Any other third part, "Keyed" included, leaves this false and is refused below.
  read.keyed = parts.size() >= 3 && parts[2] == u"keyed";
  // With three parts, wpm keeps the default of Interferer. Five or more are not parsed here but
  // refused by the count below.
  if (parts.size() == 4) {
    read.wpm = parts[3].toDouble(&wpmOk);
    wpmOk = wpmOk && read.wpm > 0 && std::isfinite(read.wpm);
  }
  if (!frequencyOk || !levelOk || !wpmOk || parts.size() > 4 ||
      (parts.size() >= 3 && !read.keyed)) {
    return QStringLiteral("--interferer takes HZ:DB, HZ:DB:keyed or HZ:DB:keyed:WPM, not '%1'")
        .arg(value.text);
  }
  interferer = read;
  return {};
}

QString ReadSpinFading(const OptionValue &value, SpinFading &spin) {
  std::vector<double> numbers;
  QString error = ReadNumbers(value, 3, 4, "PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER]", numbers);
  if (!error.isEmpty()) return error;
  // ReadNumbers has ensured three or four values, so the first three indexes exist. The values go
  // in by position, so their order must match the fields of SpinFading.
  const SpinFading read{numbers[0], numbers[1], numbers[2], numbers.size() == 4 ? numbers[3] : 0};
  if (read.periodSeconds <= 0 || read.widthSeconds <= 0 || read.depthDb <= 0 || read.jitter < 0 ||
      read.jitter > 0.5) {
    return QStringLiteral(
        "--spin-fading takes a period, width and depth over 0 and a jitter of 0 to 0.5");
  }
  spin = read;
  return {};
}

QString ReadSweepPass(const OptionValue &value, SweepPass &pass) {
  const QString wrong = Takes(value, QStringLiteral("VARIANT:SNR_DB:PASS[:FRAMES]"));
  const QStringList parts = value.text.split(u':');
  if (parts.size() < 3 || parts.size() > 4) return wrong;
  const std::optional<SweepVariant> variant = SweepVariantNamed(parts[0]);
  if (!variant) return wrong;
  bool snrOk = false, passOk = false, framesOk = true;
  const double snrDb = parts[1].toDouble(&snrOk);
  // toInt refuses fractions such as "1.5" and values too large for an int.
  const int passIndex = parts[2].toInt(&passOk);
  // The 5 matters only to variants that take the steady count: "steady:-3:0" gets 5 frames,
  // "drift:-3:0" gets 1 and "chirp:-3:0" gets 2.
  const int framesPerPass =
      parts.size() == 4 ? parts[3].toInt(&framesOk) : SweepFramesPerPass(*variant, 5);
  // A negative pass index would wrap round when MakeSweepPass casts it to unsigned for its seed,
  // and a frame count below 1 would make a pass without codes.
  if (!snrOk || !passOk || !framesOk || passIndex < 0 || framesPerPass < 1) return wrong;
  pass = MakeSweepPass(*variant, snrDb, passIndex, framesPerPass);
  return {};
}

std::optional<RecordingFormat> FormatNamed(const QString &name) {
  const QString lower = name.toLower();
  if (lower == u"wav" || lower == u"wav16") return RecordingFormat::Wav16;
  if (lower == u"wav24") return RecordingFormat::Wav24;
  if (lower == u"wav32") return RecordingFormat::Wav32;
  if (lower == u"wavfloat") return RecordingFormat::WavFloat;
  if (lower == u"flac") return RecordingFormat::Flac;
  if (lower == u"ogg" || lower == u"oga") return RecordingFormat::OggVorbis;
  if (lower == u"opus") return RecordingFormat::OggOpus;
  if (lower == u"mp3") return RecordingFormat::Mp3;
  return std::nullopt;
}

RecordingFormat FormatOfPath(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The WAV formats are left out because they share one suffix, which cannot tell them apart;
  // "a.wav" falls through to Wav16. So does "a.wav24", though FormatNamed reads "wav24" as 24-bit.
  for (RecordingFormat byName : {RecordingFormat::Flac, RecordingFormat::OggVorbis,
                                 RecordingFormat::OggOpus, RecordingFormat::Mp3}) {
    // FileSuffix gives only "ogg" for Vorbis, so "oga" needs its own test.
    if (suffix == FileSuffix(byName) ||
        (suffix == u"oga" && byName == RecordingFormat::OggVorbis)) {
      return byName;
    }
  }
  return RecordingFormat::Wav16;
}

}  // namespace varnock::synth
