// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon as a receiver hears it, synthesised with known truth, for tests, benchmarks
// and screenshots. It has its own Morse table and knows nothing of the decoder.
//
// SNR, here and throughout the project: the key-down tone power over the noise power in
// 2,500 Hz of bandwidth.

#include <QString>
#include <QStringList>

#include <optional>
#include <random>
#include <span>
#include <vector>

namespace varnock::synth {

/// Gaps inside a character, between characters and between words, in units.
enum class Spacing {
  Standard,  ///< 1 / 3 / 7
  Wide,      ///< 1 / 5 / 9, as the beacon is heard
};

/// Another signal in the passband.
struct Interferer {
  double frequencyHz = 1500;
  double levelDb = 0;  ///< its power over the beacon's key-down power
  bool keyed = false;  ///< keyed with random Morse at 20 WPM; otherwise a steady carrier
};

struct PassSettings {
  double sampleRateHz = 8000;
  double wpm = 15;  ///< one unit lasts 1.2 / wpm seconds (15 WPM: dit 80 ms, dah 240 ms)
  Spacing spacing = Spacing::Wide;
  double pitchHz = 800;         ///< the tone at the start
  double driftHzPerSecond = 0;  ///< the tone moves linearly by this much each second
  std::optional<double> snrDb;  ///< none: no noise at all
  double fadingDepthDb = 0;     ///< slow random fading, at most this far below its peak
  double fadingSeconds = 8;     ///< about how long one fade lasts
  bool agc = false;             ///< a receiver AGC: the gain falls while the tone is on,
                                ///< and the output stays within -1..1
  double clicksPerSecond = 0;   ///< short impulses of random sign, ten times the tone
  double humDb = -200;          ///< 50 Hz mains hum with harmonics, power over the tone's
  std::vector<Interferer> interferers;
  double leadInSeconds = 2;    ///< noise before the first frame
  double leadOutSeconds = 2;   ///< noise after the last frame
  double riseSeconds = 0.005;  ///< raised-cosine edges of each element
  double amplitude = 0.25;     ///< of the key-down tone, full scale 1
  quint64 seed = 1;
};

/// One frame as it was sent.
struct SentFrame {
  QStringList codes;    ///< the thirteen groups
  QString line;         ///< the normalised 52-character beacon line, "BJ1SAXWXW...XWXW"
  double startSeconds;  ///< the frame's first element (the first dah of B) begins
  double endSeconds;    ///< its last element (the last dah of W) ends
};

/// One dit or dah as keyed, between its nominal keying instants (the middles of its
/// raised-cosine edges).
struct Element {
  double startSeconds;
  double endSeconds;
};

struct Pass {
  std::vector<float> samples;  ///< mono, at settings.sampleRateHz
  std::vector<SentFrame> frames;
  std::vector<Element> elements;  ///< every dit and dah of the beacon or text, in order
};

/// Thirteen random codes of three characters from the cut-number alphabet
/// A U V E B D N T 4 6.
QStringList RandomCodes(std::mt19937_64 &random);

/// "BJ1SA XW XW" + the codes + "XW XW", frame after frame with a word gap between them,
/// between the lead-in and the lead-out.
Pass RenderPass(const std::vector<QStringList> &frames, const PassSettings &settings);

/// Any text in Morse (letters, digits, blanks as word gaps), with the same channel: for
/// odd copies and other signals. Characters without a Morse code are left out. The one
/// frame, if anything was keyed, has no codes, and its line is the text as keyed: upper
/// case, words separated by one blank.
Pass RenderText(const QString &text, const PassSettings &settings);

/// Noise alone, at the level `settings.snrDb` gives, with hum, clicks and interferers,
/// through the AGC if there is one. The same seed gives the noise of a pass.
std::vector<float> RenderNoise(double seconds, const PassSettings &settings);

}  // namespace varnock::synth
