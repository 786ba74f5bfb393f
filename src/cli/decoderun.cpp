// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/decoderun.h"

#include "audio/audiofile.h"
#include "audio/recordingdecoder.h"
#include "beaconframe.h"
#include "cli/heardlines.h"
#include "cli/linereader.h"
#include "cli/progressline.h"
#include "cli/recordinginput.h"
#include "records/framescanner.h"
#include "records/telemetryline.h"
#include "report/report.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace varnock::cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

constexpr auto FollowPollInterval = std::chrono::milliseconds(100);
constexpr qsizetype OutputFlushSize = 1 << 16;
/// A shorter recording is decoded before anyone would look at a progress line.
constexpr double ProgressAfterSeconds = 30;

void writeTo(std::FILE *stream, const QByteArray &bytes) {
  if (!bytes.isEmpty()) std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

/// What a line that starts like a beacon line but has the wrong length lost or gained.
QString nearMissReason(qsizetype length) {
  constexpr qsizetype MarkerCharacters = beacon::HeaderCharacters + beacon::TrailerCharacters;
  if (length > MarkerCharacters && (length - MarkerCharacters) % beacon::GroupLength == 0) {
    return QStringLiteral("%1 codes where %2 were expected")
        .arg((length - MarkerCharacters) / beacon::GroupLength)
        .arg(beacon::GroupCount);
  }
  return QStringLiteral("%1 characters where %2 were expected")
      .arg(length)
      .arg(TelemetryLineLength);
}

/// Each input, with whether it is read as a recording.
QList<std::pair<QString, bool>> inputsOf(const DecodeOptions &options) {
  const QStringList names =
      options.inputs.isEmpty() ? QStringList{QStringLiteral("-")} : options.inputs;
  QList<std::pair<QString, bool>> inputs;
  for (const QString &name : names) inputs.append({name, ReadsAsRecording(options, name)});
  return inputs;
}

bool anyRecording(const QList<std::pair<QString, bool>> &inputs) {
  return std::any_of(inputs.begin(), inputs.end(), [](const auto &input) { return input.second; });
}

class Run {
 public:
  Run(const DecodeOptions &options, std::FILE *out, std::FILE *err)
      : m_options(options),
        m_out(out),
        m_err(err),
        m_inputs(inputsOf(options)),
        m_format(MakeRecordFormat(options.format, options.localeSeparator, options.channel,
                                  options.reportRecord, anyRecording(m_inputs))) {
    // Only a person at a terminal wants to see it; a pipe or a log file would keep every
    // redraw.
    if (!options.quiet && isatty(fileno(err))) m_progress.emplace(err);
  }

  int run() {
    m_pending += m_format->header();
    for (const auto &[input, recording] : m_inputs) {
      if (recording) {
        decodeRecording(input);
      } else {
        decodeLog(input);
      }
      if (stopRequested) break;
    }
    return finish();
  }

 private:
  void decodeRecording(const QString &input) {
    const bool standardInput = input == u"-";
    const QString name = standardInput ? QStringLiteral("standard input") : input;
    std::unique_ptr<QTemporaryFile> spool;
    QString path = input;
    if (standardInput) {
      QString error;
      spool = SpoolStandardInput(error);
      if (!spool) {
        inputFailed(error);
        return;
      }
      path = spool->fileName();
    }

    audio::RecordingSink sink;
    sink.record = [this](const QString &line, const FromSound &sound) { emitRecord(line, sound); };
    sink.nearMiss = [this, &name](const audio::HeardFrame &frame) {
      if (m_options.quiet) return;
      diagnose(QStringLiteral("%1 at %2 s: %3 (frame confidence %4)")
                   .arg(name, QString::number(frame.startSeconds, 'f', 1),
                        audio::UnreadableGroups(frame), QString::number(frame.confidence, 'f', 2)));
    };
    HeardLines heard([this](const QString &line) { writeError(line + u'\n'); });
    if (m_options.heard) sink.heard = [&heard](QChar c, double seconds) { heard.add(c, seconds); };
    const qint64 recordsBefore = m_records;
    const QString shortName = standardInput ? name : QFileInfo(input).fileName();
    if (m_progress) {
      sink.progress = [&](double seconds, double totalSeconds) {
        if (std::max(seconds, totalSeconds) <= ProgressAfterSeconds) return;
        m_progress->show(shortName, seconds, totalSeconds, m_records - recordsBefore);
      };
    }

    std::optional<QString> failure =
        audio::DecodeRecording(path, {m_options.startUtc, m_options.pitchHz}, sink);
    heard.finish();
    if (m_progress) m_progress->clear();
    if (failure) {
      // The temporary file's name would mean nothing to the user.
      if (spool) failure->replace(QFileInfo(path).fileName(), name);
      inputFailed(*failure);
    }
  }

  void decodeLog(const QString &input) {
    const bool standardInput = input == u"-";
    const QString name = standardInput ? QStringLiteral("standard input") : input;
    // Unbuffered, so that a read past the end of a growing file sees what comes later.
    constexpr auto OpenMode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    QFile file(standardInput ? QString() : input);
    const bool opened = standardInput ? file.open(stdin, OpenMode) : file.open(OpenMode);
    if (!opened) {
      inputFailed(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
      return;
    }

    qint64 lineNumber = 1;
    NormalizedLine line;
    FrameScanner scanner({
        [this](const QString &frame, qint64) { emitRecord(frame); },
        [this, &name](qsizetype length, qint64 at) {
          nearMiss(name, at, QStringLiteral("frame cut short after %1 characters").arg(length));
        },
    });
    LineReader reader(file, {
                                [&](QStringView text) {
                                  if (m_options.scan) {
                                    scanner.feed(text, lineNumber);
                                  } else {
                                    line.append(text);
                                  }
                                },
                                [&] {
                                  if (!m_options.scan) finishLine(line, name, lineNumber);
                                  ++lineNumber;
                                },
                            });

    for (;;) {
      const qint64 count = reader.readAvailable();
      if (stopRequested) break;
      if (count > 0) continue;
      if (count < 0) {
        inputFailed(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
        break;
      }
      if (!m_options.follow || file.isSequential()) break;
      if (!QFileInfo::exists(input)) {
        diagnose(QStringLiteral("%1 was removed; stopping").arg(name));
        break;
      }
      flush();
      std::this_thread::sleep_for(FollowPollInterval);
    }
    reader.finish();
  }

  void finishLine(NormalizedLine &line, const QString &name, qint64 lineNumber) {
    if (line.isTelemetry()) {
      emitRecord(line.text());
    } else if (line.startsWithCallSign()) {
      nearMiss(name, lineNumber, nearMissReason(line.length()));
    }
    line.clear();
  }

  void emitRecord(const QString &normalizedLine,
                  const std::optional<FromSound> &sound = std::nullopt) {
    m_format->record(++m_records, normalizedLine, sound, m_pending);
    // A live pass wants each record the moment its line is complete.
    if (m_options.follow || m_pending.size() >= OutputFlushSize) flush();
  }

  void nearMiss(const QString &name, qint64 line, const QString &reason) {
    if (!m_options.quiet) diagnose(QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(reason));
  }

  void inputFailed(const QString &message) {
    diagnose(message);
    m_inputFailed = true;
  }

  void diagnose(const QString &message) {
    flush();
    writeError(QStringLiteral("varnock-decode: ") + message + u'\n');
  }

  void writeError(const QString &text) {
    if (m_progress) m_progress->clear();
    writeTo(m_err, text.toUtf8());
    std::fflush(m_err);
  }

  bool writesToFile() const { return !m_options.outputFile.isEmpty(); }

  void flush() {
    if (writesToFile()) return;  // written whole, and atomically, at the end
    writeTo(m_out, m_pending);
    m_pending.resize(0);  // keeps the buffer for the next records
    std::fflush(m_out);
  }

  int finish() {
    QString problem;
    const std::optional<QByteArray> footer = m_format->footer(problem);
    if (!footer) {
      diagnose(problem);
      return m_inputFailed ? UsageOrInputError : NoneDecoded;
    }
    m_pending += *footer;
    if (writesToFile()) {
      if (const auto failure = WriteFileAtomically(m_options.outputFile, m_pending)) {
        diagnose(QStringLiteral("cannot write %1: %2").arg(m_options.outputFile, *failure));
        return UsageOrInputError;
      }
    } else {
      flush();
    }
    if (m_inputFailed) return UsageOrInputError;
    return m_records > 0 ? Decoded : NoneDecoded;
  }

  DecodeOptions m_options;
  std::FILE *m_out;
  std::FILE *m_err;
  QList<std::pair<QString, bool>> m_inputs;
  std::unique_ptr<RecordFormat> m_format;
  std::optional<ProgressLine> m_progress;
  QByteArray m_pending;
  qint64 m_records = 0;
  bool m_inputFailed = false;
};

}  // namespace

void RequestStop() { stopRequested = 1; }

bool ReadsAsRecording(const DecodeOptions &options, const QString &input) {
  return options.audio || (input != u"-" && audio::LooksLikeRecording(input));
}

int RunDecoder(const DecodeOptions &options, std::FILE *out, std::FILE *err) {
  return Run(options, out, err).run();
}

}  // namespace varnock::cli
