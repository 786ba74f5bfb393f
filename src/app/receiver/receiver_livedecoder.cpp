// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_livedecoder.h"

#include "audio/band/waterfallrows.h"
#include "audio/framesnr.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {
// Decodes Morse from live sound on its own thread and hands the results to the owner's thread in
// batches. Blocks enter through push() or pushWaiting() into a queue; run() takes them out, feeds
// the decoder and gathers what its callbacks report in one pending update, posted as a queued
// signal. finish() ends the sound and lets the rest be reported, while destruction abandons it.
// Time and listening frequency cross between threads under mutexes.
constexpr qint64 UpdateMs = 33;
// Four seconds of sound may wait for the decoder before blocks are dropped.
constexpr double QueueSeconds = 4;
}  // namespace

LiveDecoder::LiveDecoder(double inputRateHz, QObject *parent)
    : QObject(parent),
      m_rateHz(inputRateHz),
      m_queue(std::size_t(std::ceil(inputRateHz * QueueSeconds))) {
  // Started last, since run() uses the queue at once. At 48000 Hz the queue is sized for 192000
  // samples.
  m_thread = QThread::create([this] { run(); });
  m_thread->start();
}

LiveDecoder::~LiveDecoder() {
  // Set before the queue closes, so that run() finds it when its loop ends and skips the final
  // reports.
  m_abandoned = true;
  m_queue.close();
  m_thread->wait();
  delete m_thread;  // not parented: it must not outlive the wait above
}

bool LiveDecoder::push(std::vector<float> block) {
  // Must come before the move, which empties the block.
  noteFirstBlock(block.size());
  return m_queue.push(std::move(block));
}

bool LiveDecoder::pushWaiting(std::vector<float> block) {
  noteFirstBlock(block.size());
  return m_queue.pushWaiting(std::move(block));
}

void LiveDecoder::noteFirstBlock(std::size_t samples) {
  {
    std::lock_guard lock(m_startMutex);
    if (!m_firstSampleUtc) {
      // The block arrived as its last sample was taken.
      const auto blockMs = qint64(std::llround(1000 * double(samples) / m_rateHz));
      m_firstSampleUtc = QDateTime::currentDateTimeUtc().addMSecs(-blockMs);
    }
  }
}

double LiveDecoder::soundSeconds(double decoderSeconds) const {
  // The decoder's time leaves out dropped sound, so that is added back: at 48000 Hz, 10 s with
  // 24000 samples dropped before it becomes 10.5 s.
  const auto taken = std::uint64_t(std::max(0.0, std::floor(decoderSeconds * m_rateHz)));
  return decoderSeconds + double(m_queue.droppedBefore(taken)) / m_rateHz;
}

std::optional<QDateTime> LiveDecoder::firstSampleUtc() const {
  std::lock_guard lock(m_startMutex);
  return m_firstSampleUtc;
}

void LiveDecoder::setListenFrequency(std::optional<double> frequencyHz) {
  std::lock_guard lock(m_listenMutex);
  m_listenHz = frequencyHz;
  // A flag is needed because an empty frequency is itself a valid setting.
  m_listenChanged = true;
}

void LiveDecoder::finish() { m_queue.close(); }

void LiveDecoder::run() {
  // Everything below runs on the decoder's thread; only queued calls reach the window.
  LiveUpdate pending;
  audio::band::WaterfallRows rows(SpectraPerRow, int(WaterfallTopHz / WaterfallBinHz) + 1);
  audio::CwDecoder::Sink sink;
  sink.heard = [&pending](QChar character, double) { pending.heard += character; };
  audio::FrameSnr snr;
  sink.frame = [&pending, &snr](const audio::frame::HeardFrame &frame) {
    pending.frames.push_back(frame);
    // Pushed together with the frame, so both lists share their indexes.
    pending.frameSnrDb.push_back(snr.over(frame));
  };
  sink.status = [&pending, &snr](const audio::DecoderStatus &status) {
    pending.status = status;
    snr.add(status);
  };
  sink.spectrum = [&pending, &rows](std::span<const float> powerDb, double) {
    if (rows.add(powerDb)) pending.rows.push_back(rows.row());
  };
  audio::CwDecoder decoder(m_rateHz, sink);
  audio::input::ClippingCount clipping;

  QElapsedTimer sincePost;
  sincePost.start();
  auto post = [this, &pending, &decoder, &sincePost] {
    pending.seconds = decoder.secondsFed();
    pending.counts = m_queue.counts();
    QMetaObject::invokeMethod(
        this, [this, update = std::move(pending)] { Q_EMIT updated(update); },
        Qt::QueuedConnection);
    // The callbacks hold references to this object, so it is refilled in place.
    pending = LiveUpdate();
    sincePost.restart();
  };

  while (std::optional<std::vector<float>> block = m_queue.pop()) {
    {
      std::lock_guard lock(m_listenMutex);
      if (m_listenChanged) decoder.setListenFrequency(m_listenHz);
      m_listenChanged = false;
    }
    const long long clippedBefore = clipping.places();
    // Before feed(), secondsFed() is still the time at which this block begins.
    clipping.add(*block, decoder.secondsFed(), m_rateHz);
    pending.clipped = pending.clipped || clipping.places() > clippedBefore;
    decoder.feed(*block);
    // A frame goes at once; the rest waits for the next thirtieth of a second.
    if (!pending.frames.empty() || sincePost.elapsed() >= UpdateMs) post();
  }
  if (m_abandoned) return;
  // This can still call the callbacks, so a last post follows whatever the interval.
  decoder.finish();
  post();
  // Queued after the last update to the same object, so it arrives after it.
  QMetaObject::invokeMethod(
      this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}

}  // namespace varnock
