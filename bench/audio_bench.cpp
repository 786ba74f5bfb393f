// SPDX-License-Identifier: GPL-3.0-or-later
// The audio decoder against the truth of synthesised passes: its accuracy from +10 to
// -12 dB with a steady tone, with drift and with drift and fading, beside a general CW
// decoder (multimon-ng) on the same sound and an ideal receiver's limit; then under what
// real passes add (other signals, retunes, impulses, spin fading, chirp); a long stretch
// of noise alone; its speed against just reading and resampling; its memory on a short
// and a long recording. Ends with the curves, one table of every figure against its
// target, and the curves' plot.
//
//   varnock_audio_bench [--quick] [--threads N] [--only LIST] [--variants LIST]
//                       [--snr LIST] [--clipped] [--svg FILE] [--out DIR]
//
// The bench knows only what the synthesiser says it sent and what the decoder says it
// heard; it compares the two and nothing else.
#include "audio/cwdecoder.h"
#include "audio/frame/groupfit.h"
#include "audio/input/recordingreader.h"
#include "audio/input/resampler.h"
#include "beaconsynth.h"
#include "idealreceiver.h"
#include "recordingwriter.h"
#include "recordjudge.h"
#include "records/framescanner.h"
#include "sweeppasses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using varnock::audio::CwDecoder;
using varnock::audio::frame::HeardFrame;
namespace synth = varnock::synth;
using synth::SweepSeed;
using synth::SweepVariant;

// --- what is run ----------------------------------------------------------------------

constexpr double CurveRateHz = synth::SweepRateHz;  // no resampling in the sweep
constexpr double MultimonRateHz = 22050;
constexpr double Wpm = 15;
constexpr int GroupCharacters = 39;
constexpr double NoiseSnrDb = -10;  // the noise-alone stretch has the noise of this point
constexpr double FileSnrDb = -5;    // the recordings for speed and memory

// The variants by number, as the tallies keep them. The first three are a clean signal,
// drawn with multimon-ng; the others sound like real passes.
constexpr int VariantCount = synth::SweepVariantCount;
constexpr int Steady = int(SweepVariant::Steady);
constexpr int Drift = int(SweepVariant::Drift);
constexpr int DriftFading = int(SweepVariant::DriftFading);
constexpr int FirstCondition = DriftFading + 1;

QString variantName(int variant) { return synth::SweepVariantName(SweepVariant(variant)); }

struct Plan {
  std::vector<double> snrDb;
  int steadyPasses = 10;
  int steadyFramesPerPass = 5;
  // A tone drifting 20 Hz a second sweeps 1,200 to 1,700 Hz of the 2,200 Hz band in a pass
  // of one frame, so these passes hold one frame each, and there are more of them.
  int driftPasses = 50;
  // Passes of two frames for each real-pass condition: 20 frames a point keeps the whole
  // sweep within the time the three clean variants took before, plus half.
  int conditionPasses = 10;
  std::array<bool, VariantCount> variants = [] {
    std::array<bool, VariantCount> all{};
    all.fill(true);
    return all;
  }();
  double noiseSeconds = 3600;
  double speedSeconds = 1200;
  int speedRepeats = 3;
  double shortSeconds = 120;
  double middleSeconds = 600;
  double longSeconds = 7200;
  int threads = 2;
  bool curve = true, noise = true, speed = true, memory = true, multimon = true;
  /// Every pass heard as a recording in an integer format gives it: clipped at full scale.
  bool clipped = false;
};

Plan fullPlan() {
  Plan plan;
  for (int snr = 10; snr >= -12; --snr) plan.snrDb.push_back(snr);
  return plan;
}

Plan quickPlan() {
  Plan plan;
  plan.snrDb = {10, 4, 0, -4, -5, -6, -8, -10, -12};
  plan.steadyPasses = 2;
  plan.steadyFramesPerPass = 3;
  plan.driftPasses = 6;
  plan.conditionPasses = 3;
  plan.noiseSeconds = 600;
  plan.speedSeconds = 300;
  plan.speedRepeats = 1;
  plan.longSeconds = 1200;
  return plan;
}

double uniform(std::mt19937_64 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// --- one pass through the decoder, scored against what was sent ----------------------

/// What multimon-ng is given: the sound as the decoder hears it, and the same behind a
/// narrow band-pass on the tone, as a receiver's CW filter would hand it over. multimon-ng
/// has no filter of its own and hears every hertz of the noise.
enum MultimonInput { Wide, Filtered, MultimonInputs };
constexpr double CwFilterWidthHz = 250;

/// Frames a reference decoder got: found in its text, equal to one sent, or to none.
struct ReferenceTally {
  int found = 0;
  int exact = 0;
  int falseFrames = 0;
};

struct Tally {
  int frames = 0;        // sent
  int exact = 0;         // a record equal to the frame sent at its time
  int withGaps = 0;      // sent frames read only as right records with unreadable groups
  int reported = 0;      // sent frames the decoder reported at all, readable or not
  int charErrors = 0;    // over the 39 group characters of every sent frame
  int records = 0;       // frames reported that become records
  int falseRecords = 0;  // records with a readable group unlike the frame sent at their
                         // time, or that stand where none was sent
  int repeats = 0;       // right records of a frame already read
  int heardFrames = 0;   // every frame reported, readable or not
  // The groups of every record.
  int groupsRight = 0;
  int groupsWrong = 0;
  int groupsUnreadable = 0;
  // The ideal receiver, on the frames where it applies.
  int limitFrames = 0;
  int limitExact = 0;
  // multimon-ng on the same sound, and on it behind a narrow filter on the tone.
  std::array<ReferenceTally, MultimonInputs> multimon;
  double audioSeconds = 0;
  double decodeCpuSeconds = 0;

  Tally &operator+=(const Tally &o) {
    frames += o.frames;
    exact += o.exact;
    withGaps += o.withGaps;
    reported += o.reported;
    charErrors += o.charErrors;
    records += o.records;
    falseRecords += o.falseRecords;
    repeats += o.repeats;
    heardFrames += o.heardFrames;
    groupsRight += o.groupsRight;
    groupsWrong += o.groupsWrong;
    groupsUnreadable += o.groupsUnreadable;
    limitFrames += o.limitFrames;
    limitExact += o.limitExact;
    for (int i = 0; i < MultimonInputs; ++i) {
      multimon[i].found += o.multimon[i].found;
      multimon[i].exact += o.multimon[i].exact;
      multimon[i].falseFrames += o.multimon[i].falseFrames;
    }
    audioSeconds += o.audioSeconds;
    decodeCpuSeconds += o.decodeCpuSeconds;
    return *this;
  }
  double exactShare() const { return frames ? double(exact) / frames : 0; }
  double falseShare() const { return records ? double(falseRecords) / records : 0; }
  double charErrorRate() const {
    return frames ? double(charErrors) / (double(frames) * GroupCharacters) : 0;
  }
  double multimonShare(int input) const {
    return frames ? double(multimon[input].exact) / frames : 0;
  }
  /// NaN where the ideal receiver does not apply.
  double limitShare() const {
    return limitFrames ? double(limitExact) / limitFrames
                       : std::numeric_limits<double>::quiet_NaN();
  }
};

int editDistance(const QString &a, const QString &b) {
  std::vector<int> row(std::size_t(b.size()) + 1);
  std::iota(row.begin(), row.end(), 0);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[std::size_t(j)];
      row[std::size_t(j)] = std::min(
          {above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

QString groupText(const HeardFrame &frame) {
  QString text;
  for (const auto &group : frame.groups) text += group.text;
  return text;
}

std::vector<HeardFrame> decode(std::span<const float> samples, double rateHz,
                               std::optional<double> listenPitchHz) {
  std::vector<HeardFrame> heard;
  CwDecoder::Sink sink;
  sink.frame = [&heard](const HeardFrame &frame) { heard.push_back(frame); };
  CwDecoder decoder(rateHz, sink);
  if (listenPitchHz) decoder.setListenFrequency(listenPitchHz);
  // Blocks as a sound card or a file reader would hand them over.
  constexpr std::size_t Block = 4096;
  for (std::size_t at = 0; at < samples.size(); at += Block) {
    decoder.feed(samples.subspan(at, std::min(Block, samples.size() - at)));
  }
  decoder.finish();
  return heard;
}

/// A sent frame as the bench saw it decoded, for the per-frame log.
struct FrameOutcome {
  int frameIndex = 0;
  double startSeconds = 0;
  bool exact = false;
  bool withGaps = false;  // a right record with unreadable groups
  bool reported = false;
  int readableGroups = 0;
  bool heardAsRecord = false;  // the frame heard nearest it would be a record
  // Its groups, one letter each: "r" readable and right, "w" readable and wrong, "u"
  // unreadable, "b" unreadable and broken (BrokenKeyingShortfall).
  QString groups;
  QString groupConfidence;  // each group's -log10(1 - confidence), 9.9 at most
  double trailerShortfall = 0;
  int charErrors = GroupCharacters;
  double confidence = 0;
  std::array<std::optional<bool>, MultimonInputs> multimonExact;
};

/// A frame as a record shows it: "???" for a group that is not readable.
QString recordText(const HeardFrame &frame) {
  QStringList groups;
  for (const auto &group : frame.groups)
    groups << (group.readable ? group.text : QStringLiteral("???"));
  return QStringLiteral("BJ1SA XW XW ") + groups.join(u' ') + QStringLiteral(" XW XW");
}

QString sentText(const synth::SentFrame &frame) {
  return QStringLiteral("BJ1SA XW XW ") + frame.codes.join(u' ') + QStringLiteral(" XW XW");
}

/// The groups of a record unlike those sent, each with what the truth says happened while
/// it was keyed: "7", "7 in a spin null", "7 in a retune".
QString wrongGroups(const synth::Pass &pass, const synth::SentFrame &sent,
                    const HeardFrame &frame) {
  QStringList wrong;
  for (std::size_t g = 0; g < frame.groups.size() && g < sent.groups.size(); ++g) {
    if (!frame.groups[g].readable || frame.groups[g].text == sent.codes[qsizetype(g)]) continue;
    const synth::KeyedSpan &span = sent.groups[g];
    const auto over = [&span](double start, double end) {
      return start < span.endSeconds && end > span.startSeconds;
    };
    QString text = QString::number(g + 1);
    if (std::any_of(pass.spinNulls.begin(), pass.spinNulls.end(),
                    [&over](const synth::SpinNull &null) {
                      return over(null.startSeconds, null.endSeconds);
                    })) {
      text += QStringLiteral(" in a spin null");
    }
    if (std::any_of(pass.pitchSteps.begin(), pass.pitchSteps.end(),
                    [&over](const synth::PitchStep &step) {
                      return over(step.startSeconds, step.endSeconds);
                    })) {
      text += QStringLiteral(" in a retune");
    }
    wrong << text;
  }
  return wrong.join(QStringLiteral(", "));
}

/// Scores what was heard against what was sent; each false record is described in
/// `falseRecords`.
std::vector<FrameOutcome> score(const synth::Pass &pass, const std::vector<HeardFrame> &heard,
                                Tally &tally, QStringList &falseRecords) {
  const std::vector<synth::SentFrame> &sent = pass.frames;
  std::vector<FrameOutcome> outcomes(sent.size());
  // The heard frame nearest each sent one, for the character errors.
  std::vector<const HeardFrame *> nearest(sent.size(), nullptr);
  for (const HeardFrame &frame : heard) {
    ++tally.heardFrames;
    const int i = varnock::bench::SentFrameAt(sent, frame.startSeconds);
    if (i >= 0 && (!nearest[i] || std::abs(frame.startSeconds - sent[i].startSeconds) <
                                      std::abs(nearest[i]->startSeconds - sent[i].startSeconds))) {
      nearest[i] = &frame;
    }
    if (!varnock::bench::BecomesRecord(frame)) continue;
    ++tally.records;
    const varnock::bench::RecordJudgement judgement = varnock::bench::JudgeRecord(sent, frame);
    tally.groupsRight += judgement.right;
    tally.groupsWrong += judgement.wrong;
    tally.groupsUnreadable += judgement.unreadable;
    if (judgement.isFalse()) {
      ++tally.falseRecords;
      falseRecords << QStringLiteral(
                          "%1 s: %2 (confidence %3; %4 unreadable; wrong: %5), "
                          "sent %6")
                          .arg(frame.startSeconds, 0, 'f', 2)
                          .arg(recordText(frame))
                          .arg(frame.confidence, 0, 'f', 4)
                          .arg(judgement.unreadable)
                          .arg(i < 0 ? QStringLiteral("every group")
                                     : wrongGroups(pass, sent[i], frame))
                          .arg(i < 0 ? QStringLiteral("nothing then") : sentText(sent[i]));
    } else if (judgement.hasGaps()) {
      outcomes[i].withGaps = true;
    } else if (outcomes[i].exact) {
      ++tally.repeats;
    } else {
      outcomes[i].exact = true;
      ++tally.exact;
    }
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    FrameOutcome &outcome = outcomes[i];
    outcome.frameIndex = int(i);
    outcome.startSeconds = sent[i].startSeconds;
    ++tally.frames;
    tally.withGaps += outcome.withGaps && !outcome.exact;
    if (nearest[i]) {
      outcome.reported = true;
      ++tally.reported;
      outcome.charErrors = std::min(
          GroupCharacters, editDistance(sent[i].codes.join(QString()), groupText(*nearest[i])));
      outcome.confidence = nearest[i]->confidence;
      outcome.heardAsRecord = nearest[i]->becomesRecord(false);
      outcome.trailerShortfall = nearest[i]->trailerShortfall;
      for (std::size_t g = 0; g < nearest[i]->groups.size(); ++g) {
        const auto &group = nearest[i]->groups[g];
        outcome.readableGroups += group.readable;
        const QChar letter =
            !group.readable
                ? (group.fitShortfall > varnock::audio::frame::BrokenKeyingShortfall ? u'b' : u'u')
                : (group.text == sent[i].codes[qsizetype(g)] ? u'r' : u'w');
        outcome.groups += letter;
        if (g > 0) outcome.groupConfidence += u' ';
        outcome.groupConfidence += QString::number(
            std::min(9.9, -std::log10(std::max(1e-12, 1 - group.confidence))), 'f', 1);
      }
    }
    tally.charErrors += outcome.charErrors;
  }
  return outcomes;
}

// --- multimon-ng on the same sound ----------------------------------------------------

/// A band-pass `widthHz` wide between its -3 dB points around `centreHz`: two biquads in
/// a row (RBJ's, 0 dB at the centre), which a receiver's CW filter roughly is.
void bandPass(std::vector<float> &samples, double rateHz, double centreHz, double widthHz) {
  // Two stages in a row are narrower than each: by sqrt(sqrt(2) - 1) at -3 dB.
  const double stageWidthHz = widthHz / std::sqrt(std::sqrt(2.0) - 1);
  // RBJ's width in octaves, which holds at any centre up to near Nyquist, where a Q
  // would narrow the filter.
  const double upperHz = (stageWidthHz + std::hypot(stageWidthHz, 2 * centreHz)) / 2;
  const double octaves = std::log2(upperHz / (upperHz - stageWidthHz));
  const double w0 = 2 * std::numbers::pi * centreHz / rateHz;
  const double alpha =
      std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / std::sin(w0));
  const double a0 = 1 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
  for (int stage = 0; stage < 2; ++stage) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float &sample : samples) {
      const double x = sample;
      const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      sample = float(y);
    }
  }
}

/// The pass at 22,050 Hz, as 16-bit samples scaled so that its largest peak sits just
/// below full scale: as loud as it can be without clipping, at any SNR.
QByteArray multimonInput(std::span<const float> samples, std::optional<double> filterCentreHz) {
  std::vector<float> heard(samples.begin(), samples.end());
  if (filterCentreHz) bandPass(heard, CurveRateHz, *filterCentreHz, CwFilterWidthHz);
  varnock::audio::input::Resampler resampler(CurveRateHz, MultimonRateHz);
  std::vector<float> up;
  up.reserve(std::size_t(double(heard.size()) * MultimonRateHz / CurveRateHz) + 1024);
  resampler.process(heard, up);
  resampler.finish(up);
  float peak = 1e-9f;
  for (float x : up) peak = std::max(peak, std::abs(x));
  const float gain = 32000.0f / peak;
  QByteArray raw(qsizetype(up.size() * sizeof(qint16)), Qt::Uninitialized);
  auto *out = reinterpret_cast<qint16 *>(raw.data());
  for (std::size_t i = 0; i < up.size(); ++i) out[i] = qint16(std::lround(up[i] * gain));
  return raw;
}

/// The beacon frames the project's frame finder sees in multimon-ng's text; nothing if
/// it did not run.
std::optional<QStringList> runMultimon(const QString &program, const QByteArray &raw) {
  QProcess process;
  process.start(program, {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-a"),
                          QStringLiteral("MORSE_CW"), QStringLiteral("-")});
  if (!process.waitForStarted()) return std::nullopt;
  process.write(raw);
  process.closeWriteChannel();
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
    return std::nullopt;
  }
  // It writes the characters it hears with blanks between words, failed patterns as
  // "<.._>", all on one line, after a line naming its demodulators.
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  QStringList frames;
  varnock::FrameScanner::Sink sink;
  sink.frame = [&frames](const QString &frame, qint64) { frames << frame; };
  varnock::FrameScanner scanner(sink);
  qint64 number = 0;
  for (const QString &line : text.split(u'\n')) scanner.feed(line, ++number);
  return frames;
}

/// multimon-ng keeps no time, so its frames are matched to the sent ones by content:
/// random codes make every frame of a pass different.
void scoreMultimon(const std::vector<synth::SentFrame> &sent, QStringList found,
                   ReferenceTally &tally, std::vector<bool> &exact) {
  tally.found += int(found.size());
  exact.assign(sent.size(), false);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const qsizetype at = found.indexOf(sent[i].line);
    if (at < 0) continue;
    found.removeAt(at);
    ++tally.exact;
    exact[i] = true;
  }
  tally.falseFrames += int(found.size());
}

// --- the sweep ------------------------------------------------------------------------

struct Job {
  enum Kind { Pass, Noise } kind = Pass;
  int variant = Steady;
  int snrIndex = 0;
  int pass = 0;
};

struct JobResult {
  Tally tally;
  QStringList log;           // one CSV line a sent frame
  QStringList falseRecords;  // described
};

class Sweep {
 public:
  Sweep(const Plan &plan, QString multimon) : m_plan(plan), m_multimon(std::move(multimon)) {}

  std::vector<Job> jobs() const {
    std::vector<Job> jobs;
    // The longest first, so that neither thread is left with it at the end.
    if (m_plan.noise) jobs.push_back({Job::Noise, Steady, 0, 0});
    if (!m_plan.curve) return jobs;
    const auto &run = m_plan.variants;
    for (int s = 0; s < int(m_plan.snrDb.size()) && run[Steady]; ++s) {
      for (int p = 0; p < m_plan.steadyPasses; ++p) jobs.push_back({Job::Pass, Steady, s, p});
    }
    for (int p = 0; p < m_plan.driftPasses; ++p) {
      for (int s = 0; s < int(m_plan.snrDb.size()); ++s) {
        for (int v : {Drift, DriftFading}) {
          if (run[v]) jobs.push_back({Job::Pass, v, s, p});
        }
      }
    }
    for (int p = 0; p < m_plan.conditionPasses; ++p) {
      for (int s = 0; s < int(m_plan.snrDb.size()); ++s) {
        for (int v = FirstCondition; v < VariantCount; ++v) {
          if (run[v]) jobs.push_back({Job::Pass, v, s, p});
        }
      }
    }
    return jobs;
  }

  JobResult run(const Job &job) const { return job.kind == Job::Noise ? runNoise() : runPass(job); }

 private:
  JobResult runPass(const Job &job) const {
    JobResult result;
    const double snrDb = m_plan.snrDb[std::size_t(job.snrIndex)];
    const int framesPerPass =
        synth::SweepFramesPerPass(SweepVariant(job.variant), m_plan.steadyFramesPerPass);
    const synth::SweepPass made =
        synth::MakeSweepPass(SweepVariant(job.variant), snrDb, job.pass, framesPerPass);
    const synth::PassSettings &settings = made.settings;

    synth::Pass pass = synth::RenderPass(made.codes, settings);
    if (m_plan.clipped) {
      for (float &sample : pass.samples) sample = std::clamp(sample, -1.0f, 1.0f);
    }
    const double cpuStart = threadCpuSeconds();
    const std::vector<HeardFrame> heard = decode(pass.samples, CurveRateHz, made.listenPitchHz);
    result.tally.decodeCpuSeconds = threadCpuSeconds() - cpuStart;
    result.tally.audioSeconds = double(pass.samples.size()) / CurveRateHz;
    QStringList falseRecords;
    std::vector<FrameOutcome> outcomes = score(pass, heard, result.tally, falseRecords);
    for (const QString &record : falseRecords) {
      // All a test needs to render this pass again, and the bench to decode it again.
      result.falseRecords
          << QStringLiteral(
                 "%1, %2 dB, pass %3 of %4 frames, seed %5, pitch %6 Hz%7: %8; replay: "
                 "--only curve --variants %1 --snr %2%9, or varnock-synth --sweep-pass "
                 "%1:%2:%3:%4%10")
                 .arg(variantName(job.variant))
                 .arg(snrDb)
                 .arg(job.pass)
                 .arg(framesPerPass)
                 .arg(settings.seed)
                 .arg(settings.pitchHz, 0, 'f', 0)
                 .arg(made.listenPitchHz ? QStringLiteral(" (given)") : QString())
                 .arg(record)
                 // A 16-bit recording clips as the sweep did, a float one not.
                 .arg(m_plan.clipped ? QStringLiteral(" --clipped") : QString())
                 .arg(m_plan.clipped ? QString() : QStringLiteral(" --format wavfloat"));
    }
    if (const auto limit = varnock::bench::IdealReadsExactly(pass, settings)) {
      result.tally.limitFrames += int(limit->size());
      result.tally.limitExact += int(std::count(limit->begin(), limit->end(), true));
    }
    if (job.variant == Steady && !m_multimon.isEmpty()) {
      for (int input = 0; input < MultimonInputs; ++input) {
        const auto found = runMultimon(
            m_multimon,
            multimonInput(pass.samples,
                          input == Filtered ? std::optional(settings.pitchHz) : std::nullopt));
        if (!found) continue;
        std::vector<bool> exact;
        scoreMultimon(pass.frames, *found, result.tally.multimon[input], exact);
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
          outcomes[i].multimonExact[input] = exact[i];
        }
      }
    }
    const auto flag = [](const std::optional<bool> &value) {
      return value ? QString::number(int(*value)) : QString();
    };
    for (const FrameOutcome &o : outcomes) {
      result.log << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16,%17,%18")
                        .arg(variantName(job.variant))
                        .arg(snrDb)
                        .arg(job.pass)
                        .arg(o.frameIndex)
                        .arg(o.startSeconds, 0, 'f', 2)
                        .arg(synth::TonePitchHz(pass, settings, o.startSeconds), 0, 'f', 0)
                        .arg(settings.driftHzPerSecond)
                        .arg(int(o.exact))
                        .arg(int(o.reported))
                        .arg(o.readableGroups)
                        .arg(o.charErrors)
                        .arg(o.confidence, 0, 'f', 4)
                        .arg(flag(o.multimonExact[Wide]), flag(o.multimonExact[Filtered]))
                        .arg(int(o.heardAsRecord))
                        .arg(o.trailerShortfall, 0, 'f', 1)
                        .arg(o.groups, o.groupConfidence);
    }
    return result;
  }

  /// Noise alone, in one-minute pieces of independent noise: white noise has no seams.
  JobResult runNoise() const {
    JobResult result;
    std::vector<HeardFrame> heard;
    CwDecoder::Sink sink;
    sink.frame = [&heard](const HeardFrame &frame) { heard.push_back(frame); };
    CwDecoder decoder(CurveRateHz, sink);
    synth::PassSettings settings;
    settings.sampleRateHz = CurveRateHz;
    settings.snrDb = NoiseSnrDb;
    constexpr double PieceSeconds = 60;
    double cpu = 0;
    for (int piece = 0; piece * PieceSeconds < m_plan.noiseSeconds; ++piece) {
      settings.seed = SweepSeed(999, std::uint64_t(piece));
      const std::vector<float> noise = synth::RenderNoise(
          std::min(PieceSeconds, m_plan.noiseSeconds - piece * PieceSeconds), settings);
      const double start = threadCpuSeconds();
      constexpr std::size_t Block = 4096;
      const std::span<const float> all(noise);
      for (std::size_t at = 0; at < all.size(); at += Block) {
        decoder.feed(all.subspan(at, std::min(Block, all.size() - at)));
      }
      cpu += threadCpuSeconds() - start;
      result.tally.audioSeconds += double(noise.size()) / CurveRateHz;
    }
    const double start = threadCpuSeconds();
    decoder.finish();
    result.tally.decodeCpuSeconds = cpu + threadCpuSeconds() - start;
    for (const HeardFrame &frame : heard) {
      ++result.tally.heardFrames;
      if (frame.complete()) {
        ++result.tally.records;
        result.log << QStringLiteral("noise record at %1 s: %2")
                          .arg(frame.startSeconds, 0, 'f', 1)
                          .arg(frame.line());
      }
    }
    return result;
  }

  const Plan &m_plan;
  QString m_multimon;
};

struct SweepResult {
  std::vector<std::array<Tally, VariantCount>> points;  // by SNR index
  Tally noise;
  QStringList noiseRecords;
  QStringList frameLog;
  QStringList falseRecords;
  double wallSeconds = 0;
};

SweepResult runSweep(const Plan &plan, const QString &multimon) {
  const Sweep sweep(plan, multimon);
  const std::vector<Job> jobs = sweep.jobs();
  std::vector<JobResult> results(jobs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex printing;
  QElapsedTimer timer;
  timer.start();
  const auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      results[i] = sweep.run(jobs[i]);
      const std::size_t finished = ++done;
      if (finished * 10 / jobs.size() != (finished - 1) * 10 / jobs.size()) {
        const std::lock_guard lock(printing);
        std::fprintf(stderr, "audio bench: %zu of %zu passes decoded, %.0f s\n", finished,
                     jobs.size(), double(timer.elapsed()) / 1000);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < plan.threads; ++t) threads.emplace_back(work);
  work();
  for (std::thread &thread : threads) thread.join();

  SweepResult sweepResult;
  sweepResult.wallSeconds = double(timer.elapsed()) / 1000;
  sweepResult.points.resize(plan.snrDb.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].kind == Job::Noise) {
      sweepResult.noise = results[i].tally;
      sweepResult.noiseRecords = results[i].log;
    } else {
      sweepResult.points[std::size_t(jobs[i].snrIndex)][jobs[i].variant] += results[i].tally;
      sweepResult.frameLog += results[i].log;
      sweepResult.falseRecords += results[i].falseRecords;
    }
  }
  return sweepResult;
}

// --- recordings on disk: speed and memory ---------------------------------------------

/// A pass of about `seconds` at `rateHz`, written as a 16-bit WAV. The tone is set low
/// enough that the noise's peaks, which grow with the rate, stay below full scale.
bool writePassRecording(const QString &path, double seconds, double rateHz, quint64 seed) {
  synth::PassSettings settings;
  settings.sampleRateHz = rateHz;
  settings.wpm = Wpm;
  settings.spacing = synth::Spacing::Wide;
  settings.snrDb = FileSnrDb;
  settings.seed = seed;
  std::mt19937_64 random(seed);
  settings.pitchHz = uniform(random, 600, 1200);
  const double noisePerTone = std::sqrt(0.5 / std::pow(10.0, FileSnrDb / 10) * (rateHz / 2) / 2500);
  settings.amplitude = 1 / (1 + 6 * noisePerTone);
  // About a minute a frame: one more than enough, then cut to length.
  std::vector<QStringList> codes;
  for (int i = int(seconds / 55) + 2; i > 0; --i) codes.push_back(synth::RandomCodes(random));
  synth::Pass pass = synth::RenderPass(codes, settings);
  pass.samples.resize(std::min(pass.samples.size(), std::size_t(std::llround(seconds * rateHz))));
  QString error;
  if (!synth::WriteRecording(path, pass.samples, rateHz, synth::RecordingFormat::Wav16, 1, error)) {
    std::fprintf(stderr, "audio bench: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
  }
  return true;
}

struct Timing {
  double wallSeconds = 1e300;
  double cpuSeconds = 1e300;
  int records = 0;
};

/// Reads the recording block by block and resamples it to 8 kHz, as the decoder's input
/// stage does, and no more; or, with `decodeIt`, decodes it.
Timing timeRecording(const QString &path, bool decodeIt, int repeats) {
  Timing best;
  for (int r = 0; r < repeats; ++r) {
    QString error;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    const std::unique_ptr<varnock::audio::input::RecordingReader> file =
        varnock::audio::input::RecordingReader::open(path, error);
    if (!file) return {};
    std::vector<float> block(8192);
    int records = 0;
    if (decodeIt) {
      CwDecoder::Sink sink;
      sink.frame = [&records](const HeardFrame &frame) { records += frame.complete(); };
      CwDecoder decoder(file->info().sampleRateHz, sink);
      for (qint64 read; (read = file->read(block)) > 0;) {
        decoder.feed(std::span<const float>(block.data(), std::size_t(read)));
      }
      decoder.finish();
    } else {
      varnock::audio::input::Resampler resampler(file->info().sampleRateHz, CurveRateHz);
      std::vector<float> out;
      for (qint64 read; (read = file->read(block)) > 0;) {
        out.clear();
        resampler.process(std::span<const float>(block.data(), std::size_t(read)), out);
      }
      resampler.finish(out);
    }
    best.cpuSeconds = std::min(best.cpuSeconds, threadCpuSeconds() - cpuStart);
    best.wallSeconds = std::min(best.wallSeconds, double(timer.nsecsElapsed()) / 1e9);
    best.records = records;
  }
  return best;
}

struct ProbeResult {
  bool ran = false;
  long long records = 0;
  long startKiB = 0;
  long peakKiB = 0;
};

ProbeResult probeMemory(const QString &recording) {
  QProcess process;
  process.start(QStringLiteral(VARNOCK_AUDIO_PROBE), {recording});
  if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
  const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
  if (fields.size() != 3) return {};
  return {true, fields[0].toLongLong(), fields[1].toLong(), fields[2].toLong()};
}

// --- output ---------------------------------------------------------------------------

QString percent(double share, int decimals = 1) {
  return QStringLiteral("%1 %").arg(100 * share, 0, 'f', decimals);
}

QString signedDb(double snr) {
  return QStringLiteral("%1%2 dB").arg(snr > 0 ? QStringLiteral("+") : QString()).arg(snr);
}

/// The limit's share as a percentage, or "-" where it does not apply.
QString limitText(const Tally &tally) {
  const double share = tally.limitShare();
  return std::isnan(share) ? QStringLiteral("-")
                           : QStringLiteral("%1%").arg(100 * share, 0, 'f', 1);
}

void printCurve(const Plan &plan, const SweepResult &sweep) {
  std::vector<int> clean;
  for (int v : {Steady, Drift, DriftFading}) {
    if (plan.variants[v]) clean.push_back(v);
  }
  if (clean.empty()) return;
  std::printf(
      "\nFrames read exactly, character error rate and false records against SNR (the "
      "tone's key-down power over the noise in 2,500 Hz)\n");
  std::printf("%7s |", "");
  for (int v : clean) std::printf(" Varnock, %-15s|", qPrintable(variantName(v)));
  std::printf(" multimon-ng, steady              | limit\n");
  std::printf("%7s |", "SNR dB");
  for (std::size_t i = 0; i < clean.size(); ++i) {
    std::printf(" %7s %7s %7s |", "exact", "CER", "false");
  }
  std::printf(" %7s %7s %9s %7s | %7s\n", "exact", "false", "250 Hz:", "exact", "steady");
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    const auto &point = sweep.points[s];
    std::printf("%+7.0f |", plan.snrDb[s]);
    for (int v : clean) {
      const Tally &t = point[v];
      std::printf(" %6.1f%% %6.1f%% %6.2f%% |", 100 * t.exactShare(), 100 * t.charErrorRate(),
                  100 * t.falseShare());
    }
    const Tally &steady = point[Steady];
    if (plan.multimon && plan.variants[Steady]) {
      std::printf(" %6.1f%% %7d %9s %6.1f%% |", 100 * steady.multimonShare(Wide),
                  steady.multimon[Wide].falseFrames, "", 100 * steady.multimonShare(Filtered));
    } else {
      std::printf(" %7s %7s %9s %7s |", "-", "", "", "");
    }
    std::printf(" %7s\n", qPrintable(limitText(steady)));
  }
  const auto &front = sweep.points.front();
  std::printf(
      "%d steady, %d drift and %d drift+fading frames at each SNR. exact: of the frames "
      "sent; CER: of their group characters;\nfalse: of the records, those unlike the "
      "frame sent at their time (multimon-ng: the number of frames found that match "
      "none sent).\nmultimon-ng hears the same sound; \"250 Hz\": behind a 250 Hz "
      "band-pass on the tone, which it is told. limit: an ideal receiver that knows the\n"
      "pitch, the level and where each character starts, deciding each by noncoherent "
      "maximum likelihood over the ten symbols.\n",
      front[Steady].frames, front[Drift].frames, front[DriftFading].frames);
}

/// Every variant run, SNR by SNR: what was sent, read, and read wrongly.
void printConditions(const Plan &plan, const SweepResult &sweep) {
  std::printf(
      "\nEach variant against SNR: frames sent, read exactly, read only as right records "
      "with unreadable groups;\nthe groups of every record (right, wrong, unreadable); "
      "records and false records; the ideal receiver's exact frames\n");
  std::printf("%-19s %4s %5s %7s %5s %8s %7s %7s %8s %7s %7s\n", "variant", "SNR", "sent", "exact",
              "gaps", "records", "false", "right", "wrong", "unread", "limit");
  for (int v = 0; v < VariantCount; ++v) {
    if (!plan.variants[v]) continue;
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      const Tally &t = sweep.points[s][v];
      std::printf("%-19s %+4.0f %5d %6.1f%% %5d %8d %7d %7d %8d %7d %7s\n",
                  qPrintable(variantName(v)), plan.snrDb[s], t.frames, 100 * t.exactShare(),
                  t.withGaps, t.records, t.falseRecords, t.groupsRight, t.groupsWrong,
                  t.groupsUnreadable, qPrintable(limitText(t)));
    }
  }
}

bool writeConditions(const QString &path, const Plan &plan, const SweepResult &sweep) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "variant,snr_db,frames,exact,with_gaps,records,false_records,groups_right,"
         "groups_wrong,groups_unreadable,limit_frames,limit_exact\n";
  for (int v = 0; v < VariantCount; ++v) {
    if (!plan.variants[v]) continue;
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      const Tally &t = sweep.points[s][v];
      out << variantName(v) << ',' << plan.snrDb[s] << ',' << t.frames << ',' << t.exact << ','
          << t.withGaps << ',' << t.records << ',' << t.falseRecords << ',' << t.groupsRight << ','
          << t.groupsWrong << ',' << t.groupsUnreadable << ',' << t.limitFrames << ','
          << t.limitExact << '\n';
    }
  }
  return true;
}

// The curve data's columns, from 1: the SNR, each variant's exact share, each variant's
// limit, multimon-ng plain and filtered, and the false records of the clean variants and
// of the others.
constexpr int ExactColumn = 2;
constexpr int LimitColumn = ExactColumn + VariantCount;
constexpr int MultimonColumn = LimitColumn + VariantCount;
constexpr int FalseCleanColumn = MultimonColumn + MultimonInputs;
constexpr int FalseConditionsColumn = FalseCleanColumn + 1;

bool writeCurveData(const QString &path, const Plan &plan, const SweepResult &sweep) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "# percent: snr_db";
  for (int v = 0; v < VariantCount; ++v) out << " exact_" << variantName(v);
  for (int v = 0; v < VariantCount; ++v) out << " limit_" << variantName(v);
  out << " exact_multimon exact_multimon_250hz false_records_clean false_records_conditions\n";
  const QString missing = QStringLiteral("NaN");
  const auto share = [&missing](bool run, double value) {
    return run && !std::isnan(value) ? QString::number(100 * value) : missing;
  };
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    const auto &point = sweep.points[s];
    Tally clean, conditions;
    for (int v = 0; v < VariantCount; ++v) (v < FirstCondition ? clean : conditions) += point[v];
    out << plan.snrDb[s];
    for (int v = 0; v < VariantCount; ++v)
      out << ' ' << share(plan.variants[v], point[v].exactShare());
    for (int v = 0; v < VariantCount; ++v)
      out << ' ' << share(plan.variants[v], point[v].limitShare());
    for (int input = 0; input < MultimonInputs; ++input) {
      out << ' '
          << share(plan.multimon && plan.variants[Steady], point[Steady].multimonShare(input));
    }
    out << ' ' << share(clean.records > 0, clean.falseShare()) << ' '
        << share(conditions.records > 0, conditions.falseShare()) << '\n';
  }
  return true;
}

QString gnuplotQuoted(const QString &text) {
  return u'"' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', u'\'') + u'"';
}

/// What a line of the plot says of its variant.
QString variantTitle(int variant) {
  static const char *const Titles[VariantCount] = {"steady tone",
                                                   "drift ±20 Hz/s",
                                                   "drift and fading",
                                                   "carrier 350 Hz away, 0 dB",
                                                   "station 200 Hz away, +6 dB",
                                                   "the same, pitch given",
                                                   "station 200 Hz away, -3 dB, pitch given",
                                                   "VFO retunes of 170-600 Hz",
                                                   "impulses 20-40 dB over the noise",
                                                   "spin: 0.25 s notches every 4 s",
                                                   "spin: nulls 20 % of the time",
                                                   "chirp 30-60 Hz, 20-30 ms"};
  return QString::fromUtf8(Titles[variant]);
}

bool plotCurve(const QString &dataPath, const QString &scriptPath, const QString &svgPath,
               const Plan &plan, int cleanFrames, int conditionFrames) {
  static const char *const Colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#8c564b",
                                        "#e377c2", "#9467bd", "#17becf", "#bcbd22",
                                        "#7f7f7f", "#d62728", "#393b79", "#637939"};
  static_assert(std::size(Colours) >= VariantCount);
  const bool anyClean = plan.variants[Steady] || plan.variants[Drift] || plan.variants[DriftFading];
  const bool anyCondition = std::any_of(plan.variants.begin() + FirstCondition, plan.variants.end(),
                                        [](bool b) { return b; });
  if (!anyClean && !anyCondition) return false;
  QFile script(scriptPath);
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream gp(&script);
  const int panels = int(anyClean) + int(anyCondition);
  gp << "set terminal svg size 900," << (panels == 2 ? 1260 : 680)
     << " font 'DejaVu Sans,13' background '#ffffff'\n"
     << "set output " << gnuplotQuoted(svgPath) << "\n"
     << "set multiplot layout " << panels << ",1\n"
     << "set xlabel 'SNR: tone key-down power over the noise in 2,500 Hz (dB)'\n"
     << "set ylabel 'frames read exactly (%)'\n"
     << "set y2label 'false records, of all records (%)'\n"
     << "set xrange [-12.5:10.5]\nset xtics 2\n"
     << "set yrange [0:100]\nset ytics 10 nomirror\n"
     << "set y2range [0:2<*]\nset y2tics\n"
     << "set grid xtics ytics lc rgb '#dddddd'\n"
     << "set key outside below center horizontal maxcols 2 spacing 1.1 samplen 3 height 1.2\n"
     << "set datafile missing 'NaN'\n"
     << "set arrow 1 from graph 0, second 0.5 to graph 1, second 0.5 nohead dt 3 "
        "lc rgb '#a00000'\n"
     << "set label 1 'false records: target 0.5 %' at graph 0.99, second 0.5 right "
        "offset 0,0.6 textcolor rgb '#a00000' font ',11'\n";
  const QString data = gnuplotQuoted(dataPath);
  const QString limitLine = QStringLiteral(
                                "  %1 using 1:%2 with lines lw 2 dt 2 lc rgb '#000000' title "
                                "'limit: ideal receiver, steady "
                                "tone', \\\n")
                                .arg(data)
                                .arg(LimitColumn + Steady);
  if (anyClean) {
    gp << "set title \"XW-1 beacon frames read exactly, clean signal: 15 WPM, 5/9 spacing, "
       << cleanFrames << " frames a point\"\n"
       << "set arrow 2 from -12.5,90 to 10.5,90 nohead dt 3 lc rgb '#888888'\n"
       << "set object 1 circle at -8,90 radius char 0.6 fc rgb '#1f77b4' fs transparent solid "
          "0.3\n"
       << "set object 2 circle at -5,90 radius char 0.6 fc rgb '#2ca02c' fs transparent solid "
          "0.3\n"
       << "set label 2 'targets' at -6.5,93.5 center textcolor rgb '#555555'\n"
       << "plot \\\n";
    static const int Points[] = {7, 5, 9};
    for (int v : {Steady, Drift, DriftFading}) {
      if (!plan.variants[v]) continue;
      gp << "  " << data << " using 1:" << ExactColumn + v << " with linespoints lw 2 pt "
         << Points[v] << " lc rgb '" << Colours[v] << "' title "
         << gnuplotQuoted(QStringLiteral("Varnock, ") + variantTitle(v)) << ", \\\n";
    }
    if (plan.multimon && plan.variants[Steady]) {
      gp << "  " << data << " using 1:" << MultimonColumn + Wide
         << " with linespoints lw 2 pt 13 lc rgb '#9467bd' title 'multimon-ng, steady tone', \\\n"
         << "  " << data << " using 1:" << MultimonColumn + Filtered
         << " with linespoints lw 1.5 dt 4 pt 12 lc rgb '#9467bd' "
            "title 'multimon-ng, 250 Hz filter', \\\n";
    }
    if (plan.variants[Steady]) gp << limitLine;
    gp << "  " << data << " using 1:" << FalseCleanColumn
       << " axes x1y2 with lines lw 1.5 dt 2 lc rgb '#a00000' title 'false records (right axis)'\n"
       << "unset arrow 2\nunset object 1\nunset object 2\nunset label 2\n";
  }
  if (anyCondition) {
    gp << "set title \"As real passes sound: " << conditionFrames << " frames a point\"\n"
       << "plot \\\n";
    for (int v = FirstCondition; v < VariantCount; ++v) {
      if (!plan.variants[v]) continue;
      gp << "  " << data << " using 1:" << ExactColumn + v << " with linespoints lw 2 pt "
         << (v - FirstCondition) % 13 + 1 << " lc rgb '" << Colours[v] << "' title "
         << gnuplotQuoted(variantTitle(v)) << ", \\\n";
    }
    if (plan.variants[Steady]) gp << limitLine;
    gp << "  " << data << " using 1:" << FalseConditionsColumn
       << " axes x1y2 with lines lw 1.5 dt 2 lc rgb '#a00000' title 'false records (right axis)'\n";
  }
  gp << "unset multiplot\n";
  script.close();
  QProcess gnuplot;
  gnuplot.start(QStringLiteral("gnuplot"), {scriptPath});
  if (!gnuplot.waitForFinished(60000) || gnuplot.exitStatus() != QProcess::NormalExit ||
      gnuplot.exitCode() != 0) {
    std::fprintf(stderr, "audio bench: gnuplot failed: %s\n",
                 gnuplot.readAllStandardError().constData());
    return false;
  }
  return true;
}

void printRow(const QString &figure, const QString &measured, const QString &reference,
              const QString &ratio, const QString &target, std::optional<bool> met) {
  std::printf("%-40s %18s %26s %7s  %-26s %s\n", qPrintable(figure), qPrintable(measured),
              qPrintable(reference), qPrintable(ratio), qPrintable(target),
              met ? (*met ? "met" : "MISSED") : "");
}

void printNotRun(const QString &figure) {
  std::printf("%-40s %18s\n", qPrintable(figure), "not run");
}

std::optional<std::size_t> snrIndex(const Plan &plan, double snr) {
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    if (plan.snrDb[s] == snr) return s;
  }
  return std::nullopt;
}

/// The lowest SNR from which every point up reads at least 90 % exactly.
std::optional<double> ninetyPercentPoint(const Plan &plan, const SweepResult &sweep,
                                         const std::function<double(const Tally &)> &share) {
  std::optional<double> lowest;
  std::vector<std::size_t> order(plan.snrDb.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&plan](std::size_t a, std::size_t b) { return plan.snrDb[a] > plan.snrDb[b]; });
  for (std::size_t s : order) {
    if (share(sweep.points[s][Steady]) < 0.9) break;
    lowest = plan.snrDb[s];
  }
  return lowest;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock_audio_bench"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The audio decoder's accuracy, side by side with multimon-ng and an ideal receiver, "
      "clean and as real passes sound; its speed and memory.\n"
      "The whole run (about 45 minutes of one core's time) draws docs/audio-accuracy.svg."));
  parser.addHelpOption();
  const QCommandLineOption quickOption(
      QStringLiteral("quick"),
      QStringLiteral("Fewer SNR points, frames and minutes: a check in a few minutes, not "
                     "the figures to publish."));
  const QCommandLineOption threadsOption(QStringLiteral("threads"),
                                         QStringLiteral("Decoders run side by side (2)."),
                                         QStringLiteral("n"), QStringLiteral("2"));
  const QCommandLineOption onlyOption(
      QStringLiteral("only"),
      QStringLiteral("Comma-separated, of: curve (without multimon-ng), multimon (the "
                     "curve with it), noise, speed, memory. All by default."),
      QStringLiteral("list"));
  const QCommandLineOption svgOption(QStringLiteral("svg"), QStringLiteral("Where the plot goes."),
                                     QStringLiteral("file"));
  const QCommandLineOption outOption(
      QStringLiteral("out"),
      QStringLiteral("Where the curve's data, the plot script and the per-frame log go "
                     "(next to this program)."),
      QStringLiteral("dir"));
  const QCommandLineOption snrOption(QStringLiteral("snr"),
                                     QStringLiteral("Comma-separated SNR points in dB, instead "
                                                    "of the plan's."),
                                     QStringLiteral("list"));
  QStringList variantNames;
  for (int v = 0; v < VariantCount; ++v) variantNames << variantName(v);
  const QCommandLineOption variantsOption(
      QStringLiteral("variants"),
      QStringLiteral("Comma-separated variants of the curve, instead of all: %1.")
          .arg(variantNames.join(QStringLiteral(", "))),
      QStringLiteral("list"));
  const QCommandLineOption clippedOption(
      QStringLiteral("clipped"),
      QStringLiteral("Hear every pass of the curve clipped at full scale, as a recording in "
                     "an integer format keeps it: at low SNR the noise's peaks go beyond it."));
  parser.addOptions({clippedOption, quickOption, threadsOption, onlyOption, variantsOption,
                     snrOption, svgOption, outOption});
  parser.process(app);

  Plan plan = parser.isSet(quickOption) ? quickPlan() : fullPlan();
  plan.threads = std::clamp(parser.value(threadsOption).toInt(), 1, 64);
  plan.clipped = parser.isSet(clippedOption);
  if (parser.isSet(snrOption)) {
    plan.snrDb.clear();
    for (const QString &snr : parser.value(snrOption).split(u',', Qt::SkipEmptyParts)) {
      plan.snrDb.push_back(snr.toDouble());
    }
    if (plan.snrDb.empty()) parser.showHelp(2);
  }
  if (parser.isSet(variantsOption)) {
    plan.variants.fill(false);
    for (const QString &name : parser.value(variantsOption).split(u',', Qt::SkipEmptyParts)) {
      const auto variant = synth::SweepVariantNamed(name.trimmed());
      if (!variant) {
        std::fprintf(stderr, "audio bench: no variant '%s'; there are %s\n", qPrintable(name),
                     qPrintable(variantNames.join(QStringLiteral(", "))));
        return 2;
      }
      plan.variants[int(*variant)] = true;
    }
  }
  if (parser.isSet(onlyOption)) {
    const QStringList only = parser.value(onlyOption).split(u',', Qt::SkipEmptyParts);
    plan.curve =
        only.contains(QStringLiteral("curve")) || only.contains(QStringLiteral("multimon"));
    plan.multimon = only.contains(QStringLiteral("multimon"));
    plan.noise = only.contains(QStringLiteral("noise"));
    plan.speed = only.contains(QStringLiteral("speed"));
    plan.memory = only.contains(QStringLiteral("memory"));
  }
  const QString outDir =
      parser.isSet(outOption) ? parser.value(outOption) : QCoreApplication::applicationDirPath();
  QDir().mkpath(outDir);
  // Only the whole run draws the README's plot; any other goes next to its data.
  const bool wholeRun = !parser.isSet(quickOption) && !parser.isSet(snrOption) && !plan.clipped &&
                        !parser.isSet(onlyOption) && !parser.isSet(variantsOption);
  const QString svgPath = parser.isSet(svgOption) ? parser.value(svgOption)
                          : wholeRun ? QStringLiteral(VARNOCK_SOURCE_DIR "/docs/audio-accuracy.svg")
                                     : QDir(outDir).filePath(QStringLiteral("audio-accuracy.svg"));

  QString multimon;
  if (plan.curve && plan.multimon) {
    multimon = QStandardPaths::findExecutable(QStringLiteral("multimon-ng"));
    if (multimon.isEmpty()) {
      std::fprintf(stderr, "audio bench: multimon-ng is not installed; run without it\n");
      plan.multimon = false;
    }
  }

  if (plan.curve) {
    std::printf(
        "Audio bench: %zu SNR points, %d steady passes of %d frames, %d drifting passes of one "
        "frame and %d passes of two frames for each real-pass condition a point, %d threads%s%s\n",
        plan.snrDb.size(), plan.steadyPasses, plan.steadyFramesPerPass, plan.driftPasses,
        plan.conditionPasses, plan.threads, parser.isSet(quickOption) ? " (quick)" : "",
        plan.clipped ? ", every pass clipped at full scale" : "");
  }
  std::fflush(stdout);  // before the progress on stderr

  // Accuracy and noise alone share the threads; speed and memory then run alone.
  SweepResult sweep;
  if (plan.curve || plan.noise) sweep = runSweep(plan, multimon);

  QString dataPath, svgWritten;
  if (plan.curve) {
    printCurve(plan, sweep);
    printConditions(plan, sweep);
    dataPath = QDir(outDir).filePath(QStringLiteral("audio-accuracy.dat"));
    const QString logPath = QDir(outDir).filePath(QStringLiteral("audio-frames.csv"));
    QFile log(logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      log.write(
          "variant,snr_db,pass,frame,start_s,pitch_hz,drift_hz_per_s,exact,reported,"
          "readable_groups,char_errors,confidence,multimon_exact,multimon_filtered_exact,"
          "heard_as_record,trailer_shortfall,groups,group_confidence\n");
      log.write(sweep.frameLog.join(u'\n').toUtf8() + '\n');
    }
    // The fewest frames any drawn variant has at a point: what the plot's titles promise.
    const auto fewestFrames = [&plan, &sweep](int from, int to) {
      int fewest = 0;
      for (int v = from; v < to; ++v) {
        const int frames = sweep.points.front()[v].frames;
        if (plan.variants[v] && (fewest == 0 || frames < fewest)) fewest = frames;
      }
      return fewest;
    };
    if (writeCurveData(dataPath, plan, sweep)) {
      QDir().mkpath(QFileInfo(svgPath).absolutePath());
      if (plotCurve(dataPath, QDir(outDir).filePath(QStringLiteral("audio-accuracy.gp")), svgPath,
                    plan, fewestFrames(0, FirstCondition),
                    fewestFrames(FirstCondition, VariantCount))) {
        svgWritten = svgPath;
      }
    }
    const QString conditionsPath = QDir(outDir).filePath(QStringLiteral("audio-conditions.csv"));
    if (writeConditions(conditionsPath, plan, sweep)) {
      std::printf("each variant and SNR: %s\n", qPrintable(conditionsPath));
    }
    std::printf("every sent frame: %s\n", qPrintable(logPath));
    const QString falsePath = QDir(outDir).filePath(QStringLiteral("audio-false-records.txt"));
    QFile falseFile(falsePath);
    if (falseFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      for (const QString &line : sweep.falseRecords) falseFile.write(line.toUtf8() + '\n');
      std::printf("the %lld false records: %s\n", static_cast<long long>(sweep.falseRecords.size()),
                  qPrintable(falsePath));
    }
  }
  for (const QString &line : sweep.noiseRecords) std::printf("%s\n", qPrintable(line));

  // Speed: one thread, nothing else of ours running.
  QTemporaryDir temporary;
  Timing decodeTiming, readTiming;
  if (plan.speed) {
    const QString path = temporary.filePath(QStringLiteral("speed-48k.wav"));
    if (writePassRecording(path, plan.speedSeconds, 48000, SweepSeed(7001))) {
      readTiming = timeRecording(path, false, plan.speedRepeats);
      decodeTiming = timeRecording(path, true, plan.speedRepeats);
    }
    QFile::remove(path);
  }

  // Memory: each decode in a fresh process.
  ProbeResult shortProbe, middleProbe, longProbe;
  if (plan.memory) {
    const auto measure = [&temporary](double seconds, const char *name) {
      const QString path = temporary.filePath(QString::fromLatin1(name));
      ProbeResult result;
      if (writePassRecording(path, seconds, CurveRateHz, SweepSeed(7002, quint64(seconds)))) {
        result = probeMemory(path);
      }
      QFile::remove(path);
      return result;
    };
    shortProbe = measure(plan.shortSeconds, "short.wav");
    middleProbe = measure(plan.middleSeconds, "middle.wav");
    longProbe = measure(plan.longSeconds, "long.wav");
  }

  // --- the table ---
  std::printf("\n%-40s %18s %26s %7s  %-26s %s\n", "figure", "measured", "reference", "ratio",
              "target", "");
  const QString none = QStringLiteral("-");
  const auto multimonAt = [&](std::size_t s) {
    return plan.multimon ? QStringLiteral("multimon-ng ") +
                               percent(sweep.points[s][Steady].multimonShare(Wide))
                         : none;
  };
  if (plan.curve) {
    const auto s8 = plan.variants[Steady] ? snrIndex(plan, -8) : std::nullopt;
    if (const auto s = s8) {
      const Tally &t = sweep.points[*s][Steady];
      printRow(QStringLiteral("6 exact frames, steady, -8 dB"), percent(t.exactShare()),
               multimonAt(*s), none, QStringLiteral(">= 90 %"), t.exactShare() >= 0.9);
    } else {
      printNotRun(QStringLiteral("6 exact frames, steady, -8 dB"));
    }
    const auto s5 = plan.variants[DriftFading] ? snrIndex(plan, -5) : std::nullopt;
    if (const auto s = s5) {
      const Tally &t = sweep.points[*s][DriftFading];
      printRow(QStringLiteral("7 exact frames, drift+fading, -5 dB"), percent(t.exactShare()),
               QStringLiteral("steady ") + percent(sweep.points[*s][Steady].exactShare()), none,
               QStringLiteral(">= 90 %"), t.exactShare() >= 0.9);
    } else {
      printNotRun(QStringLiteral("7 exact frames, drift+fading, -5 dB"));
    }
    const auto ours =
        ninetyPercentPoint(plan, sweep, [](const Tally &t) { return t.exactShare(); });
    const auto theirs =
        ninetyPercentPoint(plan, sweep, [](const Tally &t) { return t.multimonShare(Wide); });
    const auto at = [](const std::optional<double> &snr) {
      return snr ? signedDb(*snr) : QStringLiteral("none");
    };
    if (plan.variants[Steady]) {
      printRow(QStringLiteral("8 lowest SNR with >= 90 % exact, steady"), at(ours),
               plan.multimon ? QStringLiteral("multimon-ng ") + at(theirs) : none,
               ours && theirs ? QStringLiteral("%1 dB").arg(*theirs - *ours) : none,
               QStringLiteral("<= -8 dB"), ours && *ours <= -8);
    } else {
      printNotRun(QStringLiteral("8 lowest SNR with >= 90 % exact, steady"));
    }
    // At each SNR over its clean variants, as the plot has it, and apart over the
    // real-pass conditions; the tables above give each variant's. With some fifty records
    // a point one false record is already 2 %, so only none meets the target; the share
    // over all points says how rare they are.
    const auto falseRow = [&](const QString &figure, int from, int to) {
      if (std::none_of(plan.variants.begin() + from, plan.variants.begin() + to,
                       [](bool run) { return run; })) {
        printNotRun(figure);
        return;
      }
      Tally all, worst;
      std::optional<std::size_t> worstAt;
      for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
        Tally point;
        for (int v = from; v < to; ++v) point += sweep.points[s][v];
        all += point;
        if (point.falseShare() > worst.falseShare()) {
          worst = point;
          worstAt = s;
        }
      }
      printRow(figure, percent(worst.falseShare(), 2),
               QStringLiteral("%1 of %2 in all: %3")
                   .arg(all.falseRecords)
                   .arg(all.records)
                   .arg(percent(all.falseShare(), 2)),
               none, QStringLiteral("<= 0.5 % at every SNR"), worst.falseShare() <= 0.005);
      if (worstAt) {
        std::printf("%40s worst at %s: %d of %d records\n", "",
                    qPrintable(signedDb(plan.snrDb[*worstAt])), worst.falseRecords, worst.records);
      }
      if (all.repeats > 0) {
        std::printf("%40s %d right records repeated a frame already read\n", "", all.repeats);
      }
    };
    falseRow(QStringLiteral("9 false records, worst SNR"), 0, FirstCondition);
    falseRow(QStringLiteral("9 the same, as real passes sound"), FirstCondition, VariantCount);
  }
  if (plan.noise) {
    printRow(QStringLiteral("10 records in %1 min of noise alone").arg(plan.noiseSeconds / 60),
             QString::number(sweep.noise.records),
             QStringLiteral("%1 frames reported").arg(sweep.noise.heardFrames), none,
             QStringLiteral("0"), sweep.noise.records == 0);
  }
  if (plan.speed && decodeTiming.cpuSeconds < 1e300 && readTiming.cpuSeconds < 1e300) {
    // CPU time of the one thread: on a shared machine the wall clock also counts the
    // others' work.
    const double decodeRate = plan.speedSeconds / decodeTiming.cpuSeconds;
    const double readRate = plan.speedSeconds / readTiming.cpuSeconds;
    printRow(QStringLiteral("11 decode, %1 min 48 kHz WAV, one core").arg(plan.speedSeconds / 60),
             QStringLiteral("%1 x real time").arg(decodeRate, 0, 'f', 0),
             QStringLiteral("%1 x read+resample").arg(readRate, 0, 'f', 0),
             QString::number(readRate / decodeRate, 'f', 1), QStringLiteral(">= 300 x real time"),
             decodeRate >= 300);
    std::printf(
        "%40s decode %.2f s CPU (%.2f s wall), %d records; read and resample %.2f s "
        "CPU (%.2f s wall); best of %d\n",
        "", decodeTiming.cpuSeconds, decodeTiming.wallSeconds, decodeTiming.records,
        readTiming.cpuSeconds, readTiming.wallSeconds, plan.speedRepeats);
  } else if (plan.speed) {
    printNotRun(QStringLiteral("11 decode speed"));
  }
  if (plan.memory && shortProbe.ran && longProbe.ran) {
    // Each record's 52 characters as UTF-16 in a list: generous. The peak of the resident
    // memory also moves by a page or two with whatever happens to be in flight at its
    // moment: 1 % of it is allowed for that.
    const long recordsKiB = long((longProbe.records - shortProbe.records) * 128 / 1024 + 1);
    const long slackKiB = shortProbe.peakKiB / 100;
    const auto mib = [](long kib) {
      return QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1);
    };
    printRow(QStringLiteral("12 peak memory, %1 min recording").arg(plan.longSeconds / 60),
             mib(longProbe.peakKiB),
             QStringLiteral("%1 min: %2").arg(plan.shortSeconds / 60).arg(mib(shortProbe.peakKiB)),
             QString::number(double(longProbe.peakKiB) / double(shortProbe.peakKiB), 'f', 2),
             QStringLiteral("<= short + records + 1 %"),
             longProbe.peakKiB <= shortProbe.peakKiB + recordsKiB + slackKiB);
    std::printf("%40s before decoding %s; %s min: %s; records %lld / %lld / %lld\n", "",
                qPrintable(mib(shortProbe.startKiB)),
                qPrintable(QString::number(plan.middleSeconds / 60)),
                middleProbe.ran ? qPrintable(mib(middleProbe.peakKiB)) : "not run",
                shortProbe.records, middleProbe.records, longProbe.records);
  } else if (plan.memory) {
    printNotRun(QStringLiteral("12 peak memory"));
  }
  if (plan.curve) {
    Tally all;
    for (const auto &point : sweep.points) {
      for (const Tally &t : point) all += t;
    }
    std::printf(
        "\nsweep: %.1f h of sound decoded in %.0f s on %d threads; the decoder alone "
        "%.0f x real time on one core (8 kHz input, CPU time)\n",
        all.audioSeconds / 3600, sweep.wallSeconds, plan.threads,
        all.audioSeconds / std::max(all.decodeCpuSeconds, 1e-9));
    std::printf("curve data: %s\n", qPrintable(dataPath));
    if (!svgWritten.isEmpty())
      std::printf("plot: %s\n", qPrintable(QFileInfo(svgWritten).absoluteFilePath()));
  }
  return 0;
}
