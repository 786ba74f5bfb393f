// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>

#include <fftw3.h>

namespace varnock::audio {

/// A real-to-complex FFTW transform of one size, with its own buffers. FFTW's planner is
/// not thread-safe, and a recording may be decoded beside the live sound card, so every
/// plan is made and destroyed under one lock; running a plan needs none.
class FftwRealPlan {
 public:
  explicit FftwRealPlan(int size) {
    const QMutexLocker locker(&plannerLock());
    input = fftwf_alloc_real(std::size_t(size));
    output = fftwf_alloc_complex(std::size_t(size / 2 + 1));
    m_plan = fftwf_plan_dft_r2c_1d(size, input, output, FFTW_ESTIMATE);
  }
  ~FftwRealPlan() {
    const QMutexLocker locker(&plannerLock());
    fftwf_destroy_plan(m_plan);
    fftwf_free(input);
    fftwf_free(output);
  }
  FftwRealPlan(const FftwRealPlan &) = delete;
  FftwRealPlan &operator=(const FftwRealPlan &) = delete;

  /// Transforms `input` into `output`.
  void execute() { fftwf_execute(m_plan); }

  float *input = nullptr;           ///< size samples
  fftwf_complex *output = nullptr;  ///< size / 2 + 1 bins

  /// The lock every plan of any kind is made and destroyed under.
  static QMutex &plannerLock() {
    static QMutex lock;
    return lock;
  }

 private:
  fftwf_plan m_plan = nullptr;
};

}  // namespace varnock::audio
