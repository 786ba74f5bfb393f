// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/iqfrontend.h"

#include "audio/iq/carriersearch.h"
#include "audio/iq/decimator.h"
#include "audio/iq/mixer.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace varnock::audio::iq {

namespace {

/// The search band's rate is at least this: it must hold ±12.5 kHz with room to filter.
constexpr double SearchBandRateHz = 32000;
/// The sound's rate is at least the decoder's own.
constexpr double LeastAudioRateHz = 8000;
/// The channel's filter passes this much either side of its centre, and is stopped from
/// a little beyond its edge on: what lies beyond −2 kHz would fold over 0 Hz when the
/// real part is taken, and double the noise. The edge is cut at the sound's rate, where
/// it takes the fewest taps, after a gentler filter has brought the band down to it.
constexpr double ChannelPassHz = 1850;
constexpr double ChannelStopHz = 2050;
constexpr double StopbandDb = 80;
/// The mixers' frequency is set anew this many samples apart: often enough for the
/// Doppler's fastest change (a fraction of a hertz in between), rarely enough to cost
/// nothing.
constexpr std::size_t StepSamples = 256;

std::unique_ptr<Decimator> MakeDecimator(double passHz, double outputRateHz, double rateHz,
                                         int factor) {
  if (factor <= 1) return nullptr;
  return std::make_unique<Decimator>(LowPassTaps(passHz, outputRateHz - passHz, rateHz, StopbandDb),
                                     factor);
}

}  // namespace

struct IqFrontEnd::Chain {
  explicit Chain(FrontEndSettings given)
      : settings(std::move(given)),
        bandFactor(std::max(1, int(std::floor(settings.rateHz / SearchBandRateHz)))),
        bandRateHz(settings.rateHz / bandFactor),
        channelFactor(std::max(1, int(std::floor(bandRateHz / LeastAudioRateHz)))),
        audioRateHz(bandRateHz / channelFactor),
        toBand(settings.rateHz),
        toChannel(bandRateHz),
        toSound(audioRateHz),
        bandFilter(MakeDecimator(SearchBandHalfHz, bandRateHz, settings.rateHz, bandFactor)),
        channelFilter(std::make_unique<Decimator>(
            LowPassTaps(ChannelStopHz, audioRateHz - ChannelStopHz, bandRateHz, StopbandDb),
            channelFactor)),
        channelEdge(std::make_unique<Decimator>(
            LowPassTaps(ChannelPassHz, ChannelStopHz, audioRateHz, StopbandDb), 1)) {
    if (!settings.dopplerHz) search = std::make_unique<CarrierSearch>(bandRateHz);
  }

  FrontEndSettings settings;
  int bandFactor;
  double bandRateHz;
  int channelFactor;
  double audioRateHz;
  Mixer toBand, toChannel, toSound;
  std::unique_ptr<Decimator> bandFilter;     ///< none where the band is the input
  std::unique_ptr<Decimator> channelFilter;  ///< to the sound's rate
  std::unique_ptr<Decimator> channelEdge;    ///< the channel's sharp edge, at that rate
  std::vector<std::complex<float>> decimated;
  std::unique_ptr<CarrierSearch> search;  ///< without the Doppler

  long long inputs = 0;
  std::vector<std::complex<float>> scratch;
  std::vector<std::complex<float>> band;
  std::deque<std::complex<float>> heldBand;  ///< the band not yet followed into the channel
  long long heldFrom = 0;                    ///< the band sample heldBand.front() is
  std::vector<std::complex<float>> channel;
  double lastDopplerHz = 0;

  /// The input moved so that the beacon's frequency is at 0 Hz, and filtered to the band.
  void toSearchBand(std::span<const std::complex<float>> samples) {
    band.clear();
    for (std::size_t at = 0; at < samples.size(); at += StepSamples) {
      const std::size_t count = std::min(StepSamples, samples.size() - at);
      scratch.assign(samples.begin() + std::ptrdiff_t(at),
                     samples.begin() + std::ptrdiff_t(at + count));
      toBand.shift(scratch, -settings.beaconOffsetHz(inputs));
      inputs += (long long)count;
      if (bandFilter) {
        bandFilter->process(scratch, band);
      } else {
        band.insert(band.end(), scratch.begin(), scratch.end());
      }
    }
  }

  /// Where the beacon is in the band at band sample `sample`, Hz.
  double beaconHz(long long sample) {
    if (search) return search->frequencyAt(double(sample));
    // A model that gives no Doppler (an orbit decayed by then) keeps the last it gave.
    if (const auto doppler = settings.dopplerHz(double(sample) / bandRateHz))
      lastDopplerHz = *doppler;
    return lastDopplerHz;
  }

  /// The band from `first` on moved so that the beacon lies 2 kHz − pitch below 0 Hz,
  /// filtered to the channel and made sound.
  void toAudio(std::span<std::complex<float>> samples, long long first, std::vector<float> &audio) {
    channel.clear();
    const double belowHz = ChannelHalfHz - settings.pitchHz;
    for (std::size_t at = 0; at < samples.size(); at += StepSamples) {
      const std::size_t count = std::min(StepSamples, samples.size() - at);
      const std::span<std::complex<float>> piece = samples.subspan(at, count);
      const double middle = double(first + (long long)at) + double(count) / 2;
      toChannel.shift(piece, -(beaconHz((long long)middle) + belowHz));
      channelFilter->process(piece, decimated);
    }
    channelEdge->process(decimated, channel);
    decimated.clear();
    emit(audio);
  }

  void emit(std::vector<float> &audio) {
    toSound.shift(channel, ChannelHalfHz);
    for (const std::complex<float> &sample : channel) audio.push_back(sample.real());
    channel.clear();
  }

  /// Follows the held band into the channel as far as the search has settled.
  void releaseHeld(std::vector<float> &audio) {
    const long long settled = search->settledUntil();
    const auto count =
        std::size_t(std::clamp<long long>(settled - heldFrom, 0, (long long)heldBand.size()));
    if (count == 0) return;
    std::vector<std::complex<float>> piece(heldBand.begin(),
                                           heldBand.begin() + std::ptrdiff_t(count));
    heldBand.erase(heldBand.begin(), heldBand.begin() + std::ptrdiff_t(count));
    toAudio(piece, heldFrom, audio);
    heldFrom += (long long)count;
  }

  void feed(std::span<const std::complex<float>> samples, std::vector<float> &audio) {
    toSearchBand(samples);
    if (!search) {
      toAudio(band, bandSamples, audio);
      bandSamples += (long long)band.size();
      return;
    }
    search->feed(band);
    heldBand.insert(heldBand.end(), band.begin(), band.end());
    bandSamples += (long long)band.size();
    releaseHeld(audio);
  }

  void finish(std::vector<float> &audio) {
    band.clear();
    if (bandFilter) bandFilter->finish(band);
    if (search) {
      search->feed(band);
      search->finish();
      heldBand.insert(heldBand.end(), band.begin(), band.end());
      releaseHeld(audio);
    } else {
      toAudio(band, bandSamples, audio);
    }
    channelFilter->finish(decimated);
    channelEdge->process(decimated, channel);
    channelEdge->finish(channel);
    emit(audio);
  }

  long long bandSamples = 0;
};

IqFrontEnd::IqFrontEnd(FrontEndSettings settings)
    : m_chain(std::make_unique<Chain>(std::move(settings))) {}
IqFrontEnd::~IqFrontEnd() = default;

double IqFrontEnd::audioRateHz() const { return m_chain->audioRateHz; }

void IqFrontEnd::feed(std::span<const std::complex<float>> samples, std::vector<float> &audio) {
  m_chain->feed(samples, audio);
}

void IqFrontEnd::finish(std::vector<float> &audio) { m_chain->finish(audio); }

}  // namespace varnock::audio::iq
