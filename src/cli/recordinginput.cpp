// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/recordinginput.h"

#include "audio/audiofile.h"
#include "audio/cwdecoder.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cmath>
#include <vector>

namespace varnock::cli {

namespace {

/// A second at 8 kHz: small enough that progress moves smoothly, large enough that the
/// decoder's per-block work does not show.
constexpr qsizetype BlockFrames = 8192;
constexpr qint64 SpoolChunkBytes = 1 << 16;

}  // namespace

std::optional<QString> DecodeRecording(const QString &path, const RecordingSettings &settings,
                                       const RecordingSink &sink) {
  QString error;
  const std::unique_ptr<audio::AudioFile> recording = audio::AudioFile::open(path, error);
  if (!recording) return error;
  const audio::AudioFileInfo &info = recording->info();
  const std::optional<QDateTime> start = settings.startUtc ? settings.startUtc : info.startUtc;
  const double totalSeconds = info.frames >= 0 ? double(info.frames) / info.sampleRateHz : -1;

  audio::CwDecoder::Sink decoderSink;
  decoderSink.frame = [&](const audio::HeardFrame &frame) {
    if (!frame.complete()) {
      sink.nearMiss(frame);
      return;
    }
    FromSound sound;
    sound.seconds = frame.startSeconds;
    if (start) sound.utc = start->addMSecs(qint64(std::llround(frame.startSeconds * 1000)));
    sound.confidence = frame.confidence;
    sink.record(frame.line(), sound);
  };
  decoderSink.heard = sink.heard;
  audio::CwDecoder decoder(info.sampleRateHz, std::move(decoderSink));
  decoder.setListenFrequency(settings.pitchHz);

  std::vector<float> block(BlockFrames);
  std::optional<QString> failure;
  for (;;) {
    const qint64 count = recording->read(block);
    if (count < 0) {
      failure = recording->error();
      break;
    }
    if (count == 0) break;
    decoder.feed(std::span<const float>(block.data(), std::size_t(count)));
    if (sink.progress) sink.progress(decoder.secondsFed(), totalSeconds);
  }
  // A recording cut short still holds the frames heard before the cut.
  decoder.finish();
  return failure;
}

std::unique_ptr<QTemporaryFile> SpoolStandardInput(QString &error) {
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    error = QStringLiteral("cannot read standard input: %1").arg(input.errorString());
    return nullptr;
  }
  auto spool = std::make_unique<QTemporaryFile>();
  if (!spool->open()) {
    error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                .arg(spool->errorString());
    return nullptr;
  }
  QByteArray chunk(SpoolChunkBytes, Qt::Uninitialized);
  for (;;) {
    const qint64 count = input.read(chunk.data(), SpoolChunkBytes);
    if (count == 0) break;
    if (count < 0) {
      error = QStringLiteral("cannot read standard input: %1").arg(input.errorString());
      return nullptr;
    }
    if (spool->write(chunk.constData(), count) != count) {
      error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                  .arg(spool->errorString());
      return nullptr;
    }
  }
  if (!spool->flush()) {
    error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                .arg(spool->errorString());
    return nullptr;
  }
  return spool;
}

QString UnreadableGroups(const audio::HeardFrame &frame) {
  // With what each sounded like: a group heard clearly as a pattern that is no character
  // ("6?E") is as unreadable as a doubtful one, and the user may still make it out.
  QStringList numbers, texts;
  for (std::size_t g = 0; g < frame.groups.size(); ++g) {
    if (frame.groups[g].readable) continue;
    numbers << QString::number(g + 1);
    texts << frame.groups[g].text;
  }
  if (numbers.size() == qsizetype(frame.groups.size())) {
    return QStringLiteral("all %1 groups unreadable").arg(numbers.size());
  }
  const auto list = [](QStringList items) {
    const QString last = items.takeLast();
    return items.isEmpty() ? last
                           : items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  };
  return QStringLiteral("%1 %2 unreadable, heard as %3")
      .arg(numbers.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups"), list(numbers),
           list(texts));
}

}  // namespace varnock::cli
