// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon decoder on a thread of its own, fed block by block as sound comes in.

#include "app/receiver/receiver_samplequeue.h"
#include "audio/cwdecoder.h"
#include "audio/input/fullscale.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace varnock {

/// What the decoder heard since the last update, gathered so that the window is woken
/// about thirty times a second however small the sound's blocks are.
struct LiveUpdate {
  /// Waterfall rows, oldest first: 0..WaterfallTopHz, WaterfallBinHz a bin, in dB.
  std::vector<std::vector<float>> rows;
  std::optional<audio::DecoderStatus> status;  ///< the latest
  QString heard;                               ///< characters as heard, blanks for word gaps
  std::vector<audio::frame::HeardFrame> frames;
  std::vector<std::optional<double>> frameSnrDb;  ///< the SNR over each of `frames`
  double seconds = 0;                             ///< of sound decoded so far
  /// The input was clipped since the last update (audio::input::ClippingCount).
  bool clipped = false;
  SampleQueue::Counts counts;
};

inline constexpr double WaterfallBinHz = 10;
/// Three of the decoder's 10 ms spectra a row: about thirty rows a second.
inline constexpr int SpectraPerRow = 3;
inline constexpr double WaterfallRowSeconds = SpectraPerRow * 0.01;
inline constexpr double WaterfallTopHz = 3000;

/// Owns the decoder and its thread. Blocks may be pushed from any thread; updates come
/// on the thread the object lives on. Destroying it stops the thread and waits for it.
class LiveDecoder : public QObject {
  Q_OBJECT

 public:
  explicit LiveDecoder(double inputRateHz, QObject *parent = nullptr);
  ~LiveDecoder() override;

  double inputRateHz() const { return m_rateHz; }
  /// Mono samples, −1..1, at the input rate; false when the queue was full and the block
  /// was lost. Any thread.
  bool push(std::vector<float> block);
  /// The same for sound that does not come in as it is heard (a file, a test): waits for
  /// room in the queue rather than losing the block. Not from this object's thread.
  bool pushWaiting(std::vector<float> block);
  /// Listen near this pitch only; none: anywhere. Any thread; taken before the next block.
  void setListenFrequency(std::optional<double> frequencyHz);
  /// No more sound: what the decoder still holds comes out, then finished().
  void finish();
  SampleQueue::Counts counts() const { return m_queue.counts(); }
  /// Seconds of sound that had come in where the decoder had heard `decoderSeconds`:
  /// more than it heard when blocks were dropped before that. Any thread.
  double soundSeconds(double decoderSeconds) const;
  /// When the first sample pushed was taken, from the clock when its block arrived; none
  /// before the first block.
  std::optional<QDateTime> firstSampleUtc() const;

 Q_SIGNALS:
  void updated(const varnock::LiveUpdate &update);
  void finished();

 private:
  void run();
  void noteFirstBlock(std::size_t samples);

  double m_rateHz;
  SampleQueue m_queue;
  QThread *m_thread = nullptr;
  std::atomic<bool> m_abandoned = false;
  std::mutex m_listenMutex;
  bool m_listenChanged = false;
  std::optional<double> m_listenHz;
  mutable std::mutex m_startMutex;
  std::optional<QDateTime> m_firstSampleUtc;
};

}  // namespace varnock
