// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/resampler.h"

#include <soxr.h>

#include <QtGlobal>

#include <cmath>

namespace varnock::audio::input {

namespace {

// Medium quality: 16-bit stopband (about 96 dB, far below any receiver's noise) and a flat
// passband to 91 % of the output Nyquist frequency, so that at 8 kHz out a tone up to
// 3.6 kHz keeps its level. Low quality is only a few per cent faster and already rolls
// off above 2.7 kHz at 8 kHz out; high quality buys precision the decoder cannot use.
// All three run at hundreds of millions of samples a second on one core.
constexpr unsigned long Quality = SOXR_MQ;

// Room beyond the exact output count of a block, for the filter's rounding and for what
// it releases when it has gathered enough input; a too small buffer only costs a loop.
constexpr std::size_t OutputSlack = 64;

}  // namespace

struct Resampler::State {
  soxr_t soxr = nullptr;  ///< none when the rates are equal and samples pass straight through
  double ratio = 1;       ///< output samples per input sample
  bool finished = false;  ///< flushed; libsoxr must be cleared before it takes input again

  ~State() {
    if (soxr) soxr_delete(soxr);
  }
};

Resampler::Resampler(double inputRateHz, double outputRateHz)
    : m_inputRateHz(inputRateHz), m_outputRateHz(outputRateHz), m_state(std::make_unique<State>()) {
  Q_ASSERT(inputRateHz > 0 && outputRateHz > 0);
  m_state->ratio = outputRateHz / inputRateHz;
  if (inputRateHz == outputRateHz) return;

  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(Quality, 0);
  // One thread: the decoder may run several files side by side, one per core, and the
  // output must not depend on how the work was split.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  m_state->soxr = soxr_create(inputRateHz, outputRateHz, 1, &error, &io, &quality, &runtime);
  // With rates the caller has checked, only a failed allocation gets here.
  if (error || !m_state->soxr)
    qFatal("libsoxr cannot resample from %g Hz to %g Hz: %s", inputRateHz, outputRateHz,
           error ? error : "no reason given");
}

Resampler::~Resampler() = default;

void Resampler::process(std::span<const float> in, std::vector<float> &out) {
  if (in.empty()) return;  // an empty span may have no data, which soxr takes as the end
  if (!m_state->soxr) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  if (m_state->finished) {
    // libsoxr crashes on input after a flush unless it is cleared first.
    soxr_clear(m_state->soxr);
    m_state->finished = false;
  }
  std::size_t consumed = 0;
  for (;;) {
    const std::size_t remaining = in.size() - consumed;
    const std::size_t room =
        static_cast<std::size_t>(std::ceil(double(remaining) * m_state->ratio)) + OutputSlack;
    const std::size_t start = out.size();
    out.resize(start + room);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t error = soxr_process(m_state->soxr, in.data() + consumed, remaining, &used,
                                            out.data() + start, room, &made);
    out.resize(start + made);
    if (error) qFatal("libsoxr: %s", error);
    consumed += used;
    // A full buffer may mean the filter holds more output for this input.
    if (consumed == in.size() && made < room) return;
  }
}

void Resampler::finish(std::vector<float> &out) {
  if (!m_state->soxr || m_state->finished) return;
  m_state->finished = true;
  for (;;) {
    const std::size_t room = 4096;
    const std::size_t start = out.size();
    out.resize(start + room);
    std::size_t made = 0;
    const soxr_error_t error =
        soxr_process(m_state->soxr, nullptr, 0, nullptr, out.data() + start, room, &made);
    out.resize(start + made);
    if (error) qFatal("libsoxr: %s", error);
    if (made < room) return;
  }
}

}  // namespace varnock::audio::input
