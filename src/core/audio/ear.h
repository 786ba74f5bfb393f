// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One ear on the band: follows one tone and reads its keying, characters and frames.

#include "audio/frame/framereader.h"
#include "audio/frame/headerfinder.h"
#include "audio/frame/heardframe.h"
#include "audio/keying/plainreader.h"
#include "audio/keying/runlengths.h"
#include "audio/track/baseband.h"
#include "audio/track/mixedsignal.h"
#include "audio/track/tonetracker.h"
#include "audio/track/unitestimator.h"

#include <QChar>

#include <complex>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio {

/// The stages that follow a tone and read it, in the order the sound goes:
///
///   spectra ─ ToneTracker ──┐ track points
///   sound ─── Baseband ◄────┘
///               │ mixed-down chunks
///           MixedSignal ─┬─ RunLengths ─ PlainReader ─ characters
///                        ├─ UnitEstimator ─┐ unit
///                        └─ HeaderFinder ◄─┘ ─ FrameReader ─ frames
///
/// A frame read steers the speed (UnitEstimator::useFrameTiming), and what MixedSignal
/// keeps is decided here (keepSound), from what each stage still needs.
///
/// An ear may start later than the stream: it then counts its own samples from its
/// start, `originSample`, and tells every time from the start of the stream.
class Ear {
 public:
  struct Sink {
    std::function<void(QChar character, double seconds)> heard;
    std::function<void(const frame::HeardFrame &frame)> frame;
    /// A point of the tone's track, its centre in seconds from the start of the stream.
    std::function<void(const track::TrackPoint &point, double seconds)> track;
  };

  Ear(double windowSum, double windowEnergy, double readableConfidence, long long originSample,
      Sink sink);

  /// The next samples of the stream (8 kHz); they wait in the baseband for the track.
  void addSamples(std::span<const float> samples);
  /// The next hop's power spectrum, from the Spectrogram over the same samples.
  void addHop(std::span<const float> power);
  /// At the end of the stream: everything still pending comes out.
  void finish();

  void setListenFrequency(std::optional<double> frequencyHz);

  /// The tone's frequency as the baseband last measured it (0 before it has).
  double frequencyHz() const { return m_baseband.frequencyHz(); }
  std::optional<double> unitSeconds() const { return m_units.timing().unitSeconds; }

 private:
  void followTone(const track::TrackPoint &point);
  void readKeying(bool endOfStream);
  void takeFrame(frame::HeardFrame frame);
  void keepSound();
  void tell(const std::vector<keying::PlainReader::Heard> &heard);
  double originSeconds() const;

  Sink m_sink;
  long long m_origin;
  std::vector<std::complex<double>> m_mixed;  // the chunks the baseband hands on

  track::ToneTracker m_tracker;
  track::Baseband m_baseband;
  track::MixedSignal m_signal;
  track::UnitEstimator m_units;
  keying::RunLengths m_runs;
  keying::PlainReader m_reader;
  frame::HeaderFinder m_headers;
  frame::FrameReader m_frames;
};

}  // namespace varnock::audio
