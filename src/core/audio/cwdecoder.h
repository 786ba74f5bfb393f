// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon decoder: sound in, block by block; characters, frames and measurements out
// as they are heard. The same object serves a recording and the sound card.

#include "audio/frame/heardframe.h"

#include <QChar>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio {

/// What the decoder hears, a few times a second.
struct DecoderStatus {
  double seconds = 0;  ///< of sound heard so far (the time the figures are for)
  bool tone = false;   ///< a tone is being followed
  double pitchHz = 0;
  double levelDbfs = -120;    ///< the tone's key-down power, dB below a full-scale sine
  double snrDb = -99;         ///< key-down tone power over the noise in 2,500 Hz
  std::optional<double> wpm;  ///< the speed, once measured (WpmOfUnit)
  /// Other signals being listened to as well, Hz: where no pitch was given, each keyed
  /// signal gets an ear of its own. The figures above are those of the ear that read the
  /// last frame (at first, of the one following the strongest tone).
  std::vector<double> otherPitchesHz;
};

/// The decoder as a chain of stages, each fed the previous one's output, in the order
/// the sound goes (the private Chain in cwdecoder.cpp builds and runs them).
class CwDecoder {
 public:
  struct Sink {
    /// A character as a plain reader hears it; a blank between words.
    std::function<void(QChar character, double seconds)> heard;
    /// A frame read with the frame's grammar, readable or not.
    std::function<void(const frame::HeardFrame &frame)> frame;
    std::function<void(const DecoderStatus &status)> status;
    /// The power spectrum every 10 ms: dB against a full-scale sine, 10 Hz a bin from
    /// 0 to 4,000 Hz, and the time of the window's centre.
    std::function<void(std::span<const float> powerDb, double seconds)> spectrum;
  };
  struct Settings {
    /// How sure a group must be to be readable (to stand in a record). The confidence
    /// holds to what it says over the accuracy sweep (of the groups 0.997 to 0.999 sure,
    /// about one in 300 was wrong; of those 0.99 to 0.997, one in 100); a record's groups
    /// are besides kept within a doubt of 0.003 all told (KeepDoubtWithinRecord), so that
    /// a group below 0.999 stands only among groups far surer.
    double readableConfidence = 0.998;
  };

  CwDecoder(double inputRateHz, Sink sink);
  CwDecoder(double inputRateHz, Sink sink, Settings settings);
  ~CwDecoder();
  CwDecoder(const CwDecoder &) = delete;
  CwDecoder &operator=(const CwDecoder &) = delete;

  /// The next samples, mono, −1..1, at the input rate. Blocks may have any size; the
  /// result does not depend on it.
  void feed(std::span<const float> samples);
  /// At the end of the stream: everything still pending comes out.
  void finish();

  /// Listen near this pitch only (a click on the waterfall); none: anywhere.
  void setListenFrequency(std::optional<double> frequencyHz);

  /// Seconds of input taken so far.
  double secondsFed() const;

 private:
  struct Chain;
  std::unique_ptr<Chain> m_chain;
};

}  // namespace varnock::audio
