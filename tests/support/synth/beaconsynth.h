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

/// Another signal in the passband. It stays where it is: a retune (VfoSteps) moves the
/// beacon only.
struct Interferer {
  double frequencyHz = 1500;
  double levelDb = 0;  ///< its power (key-down, if keyed) over the beacon's key-down power
  bool keyed = false;  ///< keyed with random Morse, standard spacing; otherwise a steady carrier
  double wpm = 20;     ///< the keyed one's speed, more than 0 (a unit lasts 1.2 / wpm s)
};

/// A listener without Doppler control retuning by hand: now and then the tone jumps by a
/// few hundred hertz, gliding linearly from one pitch to the other.
struct VfoSteps {
  double meanSecondsBetween = 0;  ///< 0: none; else from one step's start to the next's,
                                  ///< drawn uniformly from 0.5 to 1.5 times this
  double smallestHz = 170;        ///< each step's size, drawn uniformly between these,
  double largestHz = 600;         ///< up or down at random
  double shortestSeconds = 0.05;  ///< how long each step glides, drawn uniformly
  double longestSeconds = 0.25;   ///< between these
  double lowestHz = 300;          ///< a step that would end outside these goes the other
  double highestHz = 2500;        ///< way instead
};

/// Impulse noise: ignition, switching supplies, static crashes. Each impulse is a spike of
/// random sign that decays exponentially to 2 % of its peak by its end.
///
/// An impulse's level is its peak power (its peak amplitude squared) over the noise power
/// in 2,500 Hz, the power the SNR is measured against; so at 0 dB SNR an impulse 20 dB over
/// the noise peaks at 10 times the tone's amplitude divided by the square root of two.
/// Without noise (`snrDb` none) the level is over the key-down tone power instead. Peaks
/// may go far beyond full scale: the samples are floats, and only the AGC clips them.
struct ImpulseNoise {
  double eventsPerSecond = 0;      ///< 0: none; events at random times (Poisson), each one
                                   ///< impulse or a burst of them
  double lowestDb = 20;            ///< each impulse's level, drawn uniformly between
  double highestDb = 40;           ///< these, dB
  double shortestSeconds = 0.001;  ///< each impulse's length, drawn uniformly between
  double longestSeconds = 0.002;   ///< these
  double burstShare = 0.25;        ///< the share of events, 0..1, that are static crashes:
                                   ///< 2 to 6 impulses, each 2 to 20 ms after the last
  /// 0: heard as they came, before any receiver's passband. Otherwise each impulse rang
  /// through a receiver's band-pass centred here, `ringBandwidthHz` wide, and its level is
  /// that of its peak after it.
  double ringHz = 0;
  double ringBandwidthHz = 500;
};

/// The periodic fades of a tumbling satellite as its antenna pattern turns a null through
/// the line of sight: one null each period, from a random phase. Between nulls the gain
/// is 0 dB, so the SNR is the level there; across a null it falls to `depthDb` below and
/// back as a raised cosine in dB.
enum class SpinShape {
  RaisedCosineDb,  ///< the gain in dB falls and rises as a raised cosine
  Cos2Lobe,        ///< the power follows sin² from edge to middle to edge, as between the
                   ///< lobes of a cos² pattern, floored at the depth
};

struct SpinFading {
  double periodSeconds = 0;    ///< 0: none; from one null's middle to the next's
  double widthSeconds = 0.25;  ///< each null from where the gain leaves 0 dB to where it is
                               ///< back (it is more than half its depth down for half of it)
  double depthDb = 20;         ///< at the middle of each null, more than 0
  double jitter = 0;           ///< each period is longer or shorter by at most this share
                               ///< of it, uniformly, 0..0.5
  SpinShape shape = SpinShape::RaisedCosineDb;
};

/// Fading of many paths, each moved by its own Doppler: the tone's complex gain is a sum of
/// scattered paths (Rayleigh) and, for Rician fading, a steady one beside them. The mean
/// power is 1, so the SNR stays the mean level.
struct MultipathFading {
  double dopplerSpreadHz = 0;  ///< 0: none; the greatest Doppler shift of a scattered path
  double ricianK = 0;          ///< the steady path's power over the scattered ones'; 0: Rayleigh
};

enum class ChirpShape {
  Exponential,  ///< the offset decays by e every third of the settling time, so it is
                ///< within 5 % of where it started when that time is up
  Linear,       ///< the offset falls in a straight line to 0 over the settling time
};

/// A small transmitter's oscillator pulled by its keying: each key-down starts off the
/// pitch and settles to it.
struct KeyChirp {
  double lowestHz = 0;   ///< how far above the pitch each element starts, drawn uniformly
  double highestHz = 0;  ///< per element between these (equal: fixed; negative: below); both
                         ///< 0: no chirp
  double shortestSettleSeconds = 0.02;  ///< the settling time, drawn uniformly per element
  double longestSettleSeconds = 0.03;   ///< between these, more than 0
  ChirpShape shape = ChirpShape::Exponential;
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
  ImpulseNoise impulses;        ///< impulses at levels over the noise, some in bursts
  double humDb = -200;          ///< 50 Hz mains hum with harmonics, power over the tone's
  std::vector<Interferer> interferers;
  VfoSteps vfoSteps;
  SpinFading spinFading;
  KeyChirp chirp;
  MultipathFading multipath;
  double leadInSeconds = 2;    ///< noise before the first frame
  double leadOutSeconds = 2;   ///< noise after the last frame
  double riseSeconds = 0.005;  ///< raised-cosine edges of each element
  double weightSeconds = 0;    ///< the transmitter's keying weight: each key-down of the
                               ///< beacon lasts this much longer (negative: shorter) than
                               ///< its elements say, and each key-up as much less
  double amplitude = 0.25;     ///< of the key-down tone, full scale 1
  quint64 seed = 1;
};

/// Where something keyed lies: from its first element's start to its last element's end.
struct KeyedSpan {
  double startSeconds;
  double endSeconds;
};

/// One frame as it was sent.
struct SentFrame {
  QStringList codes;    ///< the thirteen groups
  QString line;         ///< the normalised 52-character beacon line, "BJ1SAXWXW...XWXW"
  double startSeconds;  ///< the frame's first element (the first dah of B) begins
  double endSeconds;    ///< its last element (the last dah of W) ends
  std::vector<KeyedSpan> groups = {};  ///< where each of the codes was keyed
};

/// One dit or dah as keyed, between its nominal keying instants (the middles of its
/// raised-cosine edges).
struct Element {
  double startSeconds;
  double endSeconds;
};

/// One retune of the listener's VFO: the beacon's tone glides linearly from one pitch to
/// the other (drift included) between the two times.
struct PitchStep {
  double startSeconds;
  double endSeconds;
  double fromHz;  ///< the tone as the step starts
  double toHz;    ///< the tone as it ends
};

/// One null of spin fading, from where the gain leaves 0 dB to where it is back.
struct SpinNull {
  double startSeconds;
  double endSeconds;
  double depthDb;  ///< how far down the gain is at its middle
  SpinShape shape = SpinShape::RaisedCosineDb;
};

struct Pass {
  std::vector<float> samples;  ///< mono, at settings.sampleRateHz
  std::vector<SentFrame> frames;
  std::vector<Element> elements;      ///< every dit and dah of the beacon or text, in order
  std::vector<PitchStep> pitchSteps;  ///< in time order
  std::vector<SpinNull> spinNulls;    ///< in time order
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

/// The beacon's tone at a time, Hz: its pitch, drift and the VFO steps of the pass, without
/// the chirp of each key-down.
double TonePitchHz(const Pass &pass, const PassSettings &settings, double seconds);

/// The spin fading's gain at a time, dB: 0 outside the pass's nulls, negative in them.
double SpinGainDb(const Pass &pass, double seconds);

/// Noise alone, at the level `settings.snrDb` gives, with hum, clicks, impulses and
/// interferers, through the AGC if there is one. The same seed gives the noise of a pass.
std::vector<float> RenderNoise(double seconds, const PassSettings &settings);

}  // namespace varnock::synth
