// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/spectrogram.h"

#include "audio/fftwplanner.h"

#include <cmath>
#include <numbers>

#include <fftw3.h>

namespace varnock::audio {

// Turns the newest WindowSamples samples of a ring into a power spectrum, with the window and FFT
// plan prepared once and reused by each transform.
struct Spectrogram::Plan {
  float *input = nullptr;
  fftwf_complex *output = nullptr;
  fftwf_plan plan = nullptr;

  Plan() {
    // FFTW's planner is not thread-safe, so making and destroying plans takes the lock;
    // fftwf_execute needs none.
    const QMutexLocker locker(&FftwPlannerLock());
    input = fftwf_alloc_real(WindowSamples);
    output = fftwf_alloc_complex(Bins);
    // A real transform fills WindowSamples / 2 + 1 outputs, so Bins must be at least that.
    plan = fftwf_plan_dft_r2c_1d(WindowSamples, input, output, FFTW_ESTIMATE);
  }
  ~Plan() {
    const QMutexLocker locker(&FftwPlannerLock());
    fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
  }
};

Spectrogram::Spectrogram() : m_plan(std::make_unique<Plan>()) {
  for (int n = 0; n < WindowSamples; ++n) {
    // The half-sample offset keeps the window symmetric with no zero ends: four samples would give
    // 0.146, 0.854, 0.854, 0.146.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (n + 0.5) / WindowSamples);
    m_window[std::size_t(n)] = float(w);
    m_windowSum += w;
    m_windowEnergy += w * w;
  }
}

Spectrogram::~Spectrogram() = default;

void Spectrogram::transform() {
  // The oldest sample sits just after the newest in the ring.
  const long long first = m_filled - WindowSamples;
  for (int n = 0; n < WindowSamples; ++n) {
    const long long at = first + n;
    // Until WindowSamples samples have arrived, the earliest indices are negative and read as
    // silence.
    const float sample = at < 0 ? 0.0f : m_history[std::size_t(at % WindowSamples)];
    m_plan->input[n] = sample * m_window[std::size_t(n)];
  }
  fftwf_execute(m_plan->plan);
  for (int k = 0; k < Bins; ++k) {
    const float re = m_plan->output[k][0];
    const float im = m_plan->output[k][1];
    // Squared magnitude, not normalised for the window.
    m_power[std::size_t(k)] = re * re + im * im;
  }
}

}  // namespace varnock::audio
