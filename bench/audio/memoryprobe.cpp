// SPDX-License-Identifier: GPL-3.0-or-later
// One decode of a recording in a fresh process, for the audio bench's memory figures:
// prints the records read, the peak resident memory in KiB once the decoder is built,
// and the peak at the end.
//
//   varnock_audio_probe RECORDING
//
// The records are kept, as a program that shows or stores them would keep them, so that
// the peak holds what a long recording rightly needs beyond a short one.
#include "audio/cwdecoder.h"
#include "audio/input/recordingreader.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

long peakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnock_audio_probe RECORDING\n");
    return 2;
  }
  QString error;
  const std::unique_ptr<varnock::audio::input::RecordingReader> file =
      varnock::audio::input::RecordingReader::open(QString::fromLocal8Bit(argv[1]), error);
  if (!file) {
    std::fprintf(stderr, "varnock_audio_probe: %s\n", qPrintable(error));
    return 1;
  }
  QStringList records;
  varnock::audio::CwDecoder::Sink sink;
  sink.frame = [&records](const varnock::audio::frame::HeardFrame &frame) {
    if (frame.complete()) records << frame.line();
  };
  varnock::audio::CwDecoder decoder(file->info().sampleRateHz, sink);
  const long startKiB = peakKiB();
  std::vector<float> block(8192);
  for (qint64 read; (read = file->read(block)) > 0;) {
    decoder.feed(std::span<const float>(block.data(), std::size_t(read)));
  }
  decoder.finish();
  std::printf("%lld %ld %ld\n", static_cast<long long>(records.size()), startKiB, peakKiB());
  return 0;
}
