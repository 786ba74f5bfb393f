// SPDX-License-Identifier: GPL-3.0-or-later
#include "iqpasses.h"

#include "audio/cwdecoder.h"
#include "audio/iq/iqfrontend.h"
#include "iqpass.h"
#include "orbit/utctime.h"

namespace varnock::bench {

namespace {
/// A fraction of a second of the band at a time, as a file is read.
constexpr std::size_t BlockSamples = 1 << 16;
// The carrier frequency whose Doppler shift is computed. Rendering and decoding share it, so the
// curve handed to the front end is the one the band was made with.
constexpr double BeaconHz = 435.790e6;
}  // namespace

std::vector<std::complex<float>> RenderSweepIq(const synth::Pass &pass,
                                               const synth::SweepPass &made) {
  // `made.iq` is read without a check, so both functions here need a sweep pass that has its I/Q
  // settings.
  const synth::SweepIq &iq = *made.iq;
  const auto doppler = synth::PassDoppler(synth::SweepTracker(), iq.start, BeaconHz);
  // The beacon sits at its Doppler less the centre's offset: a centre 10,000 Hz above the beacon
  // and a Doppler of 3,000 Hz put it at -7,000 Hz.
  return synth::RenderIq(
      pass.elements, synth::IqSettingsOf(made.settings, iq.rateHz,
                                         double(pass.samples.size()) / made.settings.sampleRateHz,
                                         [&](double t) { return doppler(t) - iq.centreOffsetHz; }));
}

std::vector<audio::frame::HeardFrame> DecodeSweepIq(const std::vector<std::complex<float>> &band,
                                                    const synth::SweepPass &made) {
  const synth::SweepIq &iq = *made.iq;
  audio::iq::FrontEndSettings settings;
  settings.rateHz = iq.rateHz;
  settings.beaconOffsetHz = [&iq](long long) { return -iq.centreOffsetHz; };
  if (iq.dopplerGiven) {
    const auto doppler = synth::PassDoppler(synth::SweepTracker(), iq.start, BeaconHz);
    // `doppler` is captured by value because it goes out of scope with this block, while the front
    // end calls the function later.
    settings.dopplerHz = [doppler](double t) { return std::optional<double>(doppler(t)); };
  }
  audio::iq::IqFrontEnd frontEnd(settings);
  std::vector<audio::frame::HeardFrame> heard;
  audio::CwDecoder::Sink sink;
  sink.frame = [&heard](const audio::frame::HeardFrame &frame) { heard.push_back(frame); };
  audio::CwDecoder decoder(frontEnd.audioRateHz(), sink);
  std::vector<float> sound;
  for (std::size_t at = 0; at < band.size(); at += BlockSamples) {
    sound.clear();
    frontEnd.feed(std::span(band).subspan(at, std::min(BlockSamples, band.size() - at)), sound);
    decoder.feed(sound);
  }
  // The front end is finished before the decoder, so that the last sound it still holds is decoded
  // too.
  sound.clear();
  frontEnd.finish(sound);
  decoder.feed(sound);
  decoder.finish();
  return heard;
}

}  // namespace varnock::bench
