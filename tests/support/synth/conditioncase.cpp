// SPDX-License-Identifier: GPL-3.0-or-later
#include "conditioncase.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <iterator>

namespace varnock::synth {

namespace {

/// Each number of the settings a case keeps, by the name its line has.
struct NumberField {
  // The first word of a line. It must hold no blank, since ReadConditionCase cuts the name at the
  // first one, and must differ from the words that function tests before it searches the table,
  // such as "seed" or "codes", or its entry would never be reached.
  const char *name;
  // Gives a reference into the settings passed in, so one entry serves both for writing a number
  // out and for storing one that was read.
  std::function<double &(PassSettings &)> field;
};

// Both directions run off this table. A number of PassSettings without an entry here, or a branch
// of its own as `snr` has, would be lost on writing and come back as its default. The order sets
// only the order of the lines written, as reading goes by name; renaming an entry makes files with
// the old name fail with "no setting".
const NumberField Numbers[] = {
    {"rate", [](PassSettings &s) -> double & { return s.sampleRateHz; }},
    {"wpm", [](PassSettings &s) -> double & { return s.wpm; }},
    {"pitch", [](PassSettings &s) -> double & { return s.pitchHz; }},
    {"drift", [](PassSettings &s) -> double & { return s.driftHzPerSecond; }},
    {"fading", [](PassSettings &s) -> double & { return s.fadingDepthDb; }},
    {"fading-seconds", [](PassSettings &s) -> double & { return s.fadingSeconds; }},
    {"lead-in", [](PassSettings &s) -> double & { return s.leadInSeconds; }},
    {"lead-out", [](PassSettings &s) -> double & { return s.leadOutSeconds; }},
    {"rise", [](PassSettings &s) -> double & { return s.riseSeconds; }},
    {"weight", [](PassSettings &s) -> double & { return s.weightSeconds; }},
    {"amplitude", [](PassSettings &s) -> double & { return s.amplitude; }},
    {"clicks", [](PassSettings &s) -> double & { return s.clicksPerSecond; }},
    {"hum", [](PassSettings &s) -> double & { return s.humDb; }},
    {"chirp-low", [](PassSettings &s) -> double & { return s.chirp.lowestHz; }},
    {"chirp-high", [](PassSettings &s) -> double & { return s.chirp.highestHz; }},
    {"chirp-settle-short",
     [](PassSettings &s) -> double & { return s.chirp.shortestSettleSeconds; }},
    {"chirp-settle-long", [](PassSettings &s) -> double & { return s.chirp.longestSettleSeconds; }},
    {"impulses", [](PassSettings &s) -> double & { return s.impulses.eventsPerSecond; }},
    {"impulse-low", [](PassSettings &s) -> double & { return s.impulses.lowestDb; }},
    {"impulse-high", [](PassSettings &s) -> double & { return s.impulses.highestDb; }},
    {"impulse-short", [](PassSettings &s) -> double & { return s.impulses.shortestSeconds; }},
    {"impulse-long", [](PassSettings &s) -> double & { return s.impulses.longestSeconds; }},
    {"impulse-bursts", [](PassSettings &s) -> double & { return s.impulses.burstShare; }},
    {"impulse-ring", [](PassSettings &s) -> double & { return s.impulses.ringHz; }},
    {"impulse-ring-width", [](PassSettings &s) -> double & { return s.impulses.ringBandwidthHz; }},
    {"spin-period", [](PassSettings &s) -> double & { return s.spinFading.periodSeconds; }},
    {"spin-width", [](PassSettings &s) -> double & { return s.spinFading.widthSeconds; }},
    {"spin-depth", [](PassSettings &s) -> double & { return s.spinFading.depthDb; }},
    {"spin-jitter", [](PassSettings &s) -> double & { return s.spinFading.jitter; }},
    {"multipath-spread", [](PassSettings &s) -> double & { return s.multipath.dopplerSpreadHz; }},
    {"multipath-k", [](PassSettings &s) -> double & { return s.multipath.ricianK; }},
    {"vfo-between", [](PassSettings &s) -> double & { return s.vfoSteps.meanSecondsBetween; }},
    {"vfo-small", [](PassSettings &s) -> double & { return s.vfoSteps.smallestHz; }},
    {"vfo-large", [](PassSettings &s) -> double & { return s.vfoSteps.largestHz; }},
    {"vfo-short", [](PassSettings &s) -> double & { return s.vfoSteps.shortestSeconds; }},
    {"vfo-long", [](PassSettings &s) -> double & { return s.vfoSteps.longestSeconds; }},
    {"vfo-lowest", [](PassSettings &s) -> double & { return s.vfoSteps.lowestHz; }},
    {"vfo-highest", [](PassSettings &s) -> double & { return s.vfoSteps.highestHz; }},
};

// Callers pass the index plus one, so that lines count from 1 as in an editor.
QString lineError(int line, const QString &what) {
  return QStringLiteral("line %1: %2").arg(line).arg(what);
}

}  // namespace

// Writes the settings first and the codes last, though ReadConditionCase takes the lines in any
// order.
QString WriteConditionCase(const ConditionCase &kept) {
  QString text;
  // Each line of the note gets its own "#", so a note line that begins with, say, "codes" is not
  // read back as a setting. An empty note still gives one bare "# " line, which reads back as an
  // empty note.
  for (const QString &line : kept.note.split(u'\n')) text += QStringLiteral("# ") + line + u'\n';
  // A copy, because the accessors in Numbers want settings they could change and `kept` is const.
  PassSettings settings = kept.pass.settings;
  text += QStringLiteral("seed %1\n").arg(settings.seed);
  // 17 significant digits are enough for any double to read back as the same value; fewer could
  // shift the rendered samples. No line at all stands for no noise.
  if (settings.snrDb) text += QStringLiteral("snr %1\n").arg(*settings.snrDb, 0, 'g', 17);
  if (kept.pass.listenPitchHz) {
    text += QStringLiteral("listen %1\n").arg(*kept.pass.listenPitchHz, 0, 'g', 17);
  }
  text +=
      QStringLiteral("spacing %1\n").arg(settings.spacing == Spacing::Wide ? "wide" : "standard");
  text += QStringLiteral("chirp-shape %1\n")
              .arg(settings.chirp.shape == ChirpShape::Linear ? "linear" : "exponential");
  text += QStringLiteral("spin-shape %1\n")
              .arg(settings.spinFading.shape == SpinShape::Cos2Lobe ? "cos2" : "raised-cosine");
  // Defaults are written too, so a default changed later in PassSettings does not alter a case
  // already kept.
  for (const NumberField &number : Numbers) {
    text += QStringLiteral("%1 %2\n")
                .arg(QString::fromLatin1(number.name))
                .arg(number.field(settings), 0, 'g', 17);
  }
  // A flag by its presence: there is no line for "off".
  if (settings.agc) text += QStringLiteral("agc\n");
  for (const Interferer &other : settings.interferers) {
    text += QStringLiteral("interferer %1 %2 %3 %4\n")
                .arg(other.frequencyHz, 0, 'g', 17)
                .arg(other.levelDb, 0, 'g', 17)
                .arg(other.keyed ? "keyed" : "steady")
                .arg(other.wpm, 0, 'g', 17);
  }
  // One line a frame, and the order of the lines is the order of the frames.
  for (const QStringList &codes : kept.pass.codes) {
    text += QStringLiteral("codes ") + codes.join(u' ') + u'\n';
  }
  return text;
}

// Starts from default settings and lets each line overwrite its own part, so a setting without a
// line keeps its default. If a single setting is repeated the last one wins, while `codes` and
// `interferer` lines add up. The first bad line ends the reading, and nothing of the case is
// returned then.
std::variant<ConditionCase, QString> ReadConditionCase(const QString &text) {
  ConditionCase kept;
  PassSettings &settings = kept.pass.settings;
  QStringList note;
  const QStringList lines = text.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    // Trimming also takes off the carriage return of a Windows line end. Blank lines are skipped
    // but still counted, so the number in an error fits the file.
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(u'#')) {
      note << line.mid(1).trimmed();
      continue;
    }
    const QString name = line.section(u' ', 0, 0);
    const QString value = line.section(u' ', 1).trimmed();
    // Stays true for a line with nothing to convert, such as "agc"; the other branches set it, and
    // the one check after them turns a false into the error.
    bool ok = true;
    if (name == u"seed") {
      // Read as an integer, since a double would lose the low digits of seeds above 2^53.
      settings.seed = value.toULongLong(&ok);
    } else if (name == u"snr") {
      settings.snrDb = value.toDouble(&ok);
    } else if (name == u"listen") {
      kept.pass.listenPitchHz = value.toDouble(&ok);
    } else if (name == u"spacing") {
      // An unknown word would fall to Standard in the next statement, so it is refused here by
      // `ok`.
      ok = value == u"wide" || value == u"standard";
      settings.spacing = value == u"wide" ? Spacing::Wide : Spacing::Standard;
    } else if (name == u"chirp-shape") {
      ok = value == u"linear" || value == u"exponential";
      settings.chirp.shape = value == u"linear" ? ChirpShape::Linear : ChirpShape::Exponential;
    } else if (name == u"spin-shape") {
      ok = value == u"cos2" || value == u"raised-cosine";
      settings.spinFading.shape =
          value == u"cos2" ? SpinShape::Cos2Lobe : SpinShape::RaisedCosineDb;
    } else if (name == u"agc") {
      settings.agc = true;
    } else if (name == u"interferer") {
      const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
      Interferer other;
      // They stay false unless there are exactly four parts. "1500 0 keyed" has three, so `a` is
      // false and the test below stops before it touches parts[2].
      bool a = false, b = false, c = false;
      if (parts.size() == 4) {
        other.frequencyHz = parts[0].toDouble(&a);
        other.levelDb = parts[1].toDouble(&b);
        other.keyed = parts[2] == u"keyed";
        other.wpm = parts[3].toDouble(&c);
      }
      ok = a && b && c && (parts[2] == u"keyed" || parts[2] == u"steady");
      settings.interferers.push_back(other);
    } else if (name == u"codes") {
      const QStringList codes = value.split(u' ', Qt::SkipEmptyParts);
      ok = codes.size() == 13;
      kept.pass.codes.push_back(codes);
    } else {
      const auto number =
          std::find_if(std::begin(Numbers), std::end(Numbers),
                       [&name](const NumberField &n) { return name == QLatin1String(n.name); });
      // A misspelt name is an error, as skipping it would replay the case with a default
      // unnoticed.
      if (number == std::end(Numbers))
        return lineError(i + 1, QStringLiteral("no setting '%1'").arg(name));
      number->field(settings) = value.toDouble(&ok);
    }
    if (!ok) return lineError(i + 1, QStringLiteral("'%1' makes no sense").arg(line));
  }
  // Checked for the text as a whole, so there is no line to name; an empty text ends here.
  if (kept.pass.codes.empty()) return QStringLiteral("no frame's codes");
  kept.note = note.join(u'\n');
  return kept;
}

}  // namespace varnock::synth
