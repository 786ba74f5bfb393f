// SPDX-License-Identifier: GPL-3.0-or-later
#include "multimon.h"

#include "audio/input/resampler.h"
#include "records/framescanner.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <span>

namespace varnock::bench {

namespace {

constexpr double MultimonRateHz = 22050;
constexpr double CwFilterWidthHz = 250;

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
  audio::input::Resampler resampler(CurveRateHz, MultimonRateHz);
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
  FrameScanner::Sink sink;
  sink.frame = [&frames](const QString &frame, qint64) { frames << frame; };
  FrameScanner scanner(sink);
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

}  // namespace

QString FindMultimon(Plan &plan) {
  if (!plan.curve || !plan.multimon) return {};
  const QString program = QStandardPaths::findExecutable(QStringLiteral("multimon-ng"));
  if (program.isEmpty()) {
    std::fprintf(stderr, "audio bench: multimon-ng is not installed; run without it\n");
    plan.multimon = false;
  }
  return program;
}

void HearWithMultimon(const QString &program, const synth::Pass &pass, double pitchHz, Tally &tally,
                      std::vector<FrameOutcome> &outcomes) {
  for (int input = 0; input < MultimonInputs; ++input) {
    const auto found = runMultimon(
        program,
        multimonInput(pass.samples, input == Filtered ? std::optional(pitchHz) : std::nullopt));
    if (!found) continue;
    std::vector<bool> exact;
    scoreMultimon(pass.frames, *found, tally.multimon[input], exact);
    for (std::size_t i = 0; i < outcomes.size(); ++i) outcomes[i].multimonExact[input] = exact[i];
  }
}

}  // namespace varnock::bench
