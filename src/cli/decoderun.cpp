// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/decoderun.h"

#include "archive/contenthash.h"
#include "archive/historyformat.h"
#include "archive/readings.h"
#include "archive/textkeys.h"
#include "audio/input/containerprobe.h"
#include "audio/input/recordingreader.h"
#include "audio/iq/iqopen.h"
#include "audio/iqrecordingdecoder.h"
#include "audio/recordingdecoder.h"
#include "audio/udpdecoder.h"
#include "beaconframe.h"
#include "cli/archivestorer.h"
#include "cli/followedfile.h"
#include "cli/heardlines.h"
#include "cli/linereader.h"
#include "cli/progressline.h"
#include "cli/recordingopen.h"
#include "cli/soundhead.h"
#include "records/beaconsilence.h"
#include "records/framescanner.h"
#include "records/soundtally.h"
#include "records/telemetryline.h"
#include "report/report.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace varnock::cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

constexpr auto FollowPollInterval = std::chrono::milliseconds(100);
constexpr qsizetype OutputFlushSize = 1 << 16;
/// Storing, records go out after their batch is committed, and a commit costs a write
/// of every page it changed: fewer, larger batches where nothing waits for them.
constexpr qsizetype StoringFlushSize = 1 << 20;
/// A shorter recording is decoded before anyone would look at a progress line.
constexpr double ProgressAfterSeconds = 30;
/// A line of an export longer than this is no row of one.
constexpr qsizetype LongestExportLine = 1 << 20;

bool stopWasRequested() { return stopRequested != 0; }

/// Whether standard input is open at all: a closed one reads as an error that says
/// nothing of why.
bool standardInputOpen() { return !StandardInputWasClosed(); }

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

class Run {
 public:
  Run(const DecodeOptions &options, std::FILE *out, std::FILE *err)
      : m_options(options),
        m_out(out),
        m_err(err),
        m_inputs(options.udp ? QList<std::pair<QString, bool>>() : inputsOf(options)),
        m_format(MakeRecordFormat(options.format, options.localeSeparator, options.channel,
                                  options.reportRecord, m_inputs.size() > 1,
                                  options.orbit ? &*options.orbit : nullptr)) {
    // Only a person at a terminal wants to see it; a pipe or a log file would keep every
    // redraw.
    if (!options.quiet && isatty(fileno(err))) m_progress.emplace(err);
    if (options.store) {
      m_storer = std::make_unique<ArchiveStorer>(options.archivePath,
                                                 [this](const QString &text) { diagnose(text); });
      m_storer->shareStored(options.share);
    }
  }

  int run() {
    m_pending += m_format->header();
    if (m_options.udp) {
      decodeUdp();
      return finish();
    }
    qsizetype recordings = 0;
    for (const auto &[input, recording] : m_inputs) {
      m_file = input;
      if (recording) {
        decodeRecording(input, m_options.startsUtc.isEmpty()
                                   ? std::nullopt
                                   : std::optional(m_options.startsUtc.value(recordings)));
        ++recordings;
      } else {
        decodeLog(input);
      }
      if (stopRequested) break;
    }
    return finish();
  }

 private:
  void decodeRecording(const QString &input, const std::optional<QDateTime> &startUtc) {
    const bool standardInput = input == u"-";
    const QString name = standardInput ? QStringLiteral("standard input") : input;
    const OpenedRecording opened = OpenRecording(m_options, input, name, stopWasRequested);
    if (!opened.sound && !opened.iq) {
      inputFailed(opened.error);
      return;
    }
    const QString shortName = standardInput ? name : QFileInfo(input).fileName();
    audio::RecordingSettings settings = RecordingSettingsFrom(m_options, startUtc);
    if (m_storer) settings.source = sourceOf(input, shortName);
    const std::optional<QDateTime> ownStart =
        opened.iq ? opened.iq->info().startUtc : opened.sound->info().startUtc;
    decodeSound(name, shortName, startUtc ? startUtc : ownStart,
                [&](const audio::RecordingSink &sink) {
                  return opened.iq ? audio::DecodeIqRecording(*opened.iq, settings, sink)
                                   : audio::DecodeRecording(*opened.sound, settings, sink);
                });
  }

  /// Listens to sound over UDP until Ctrl+C.
  void decodeUdp() {
    QString error;
    const std::unique_ptr<audio::input::UdpSound> stream =
        audio::input::UdpSound::open(m_options.udp->address, m_options.udp->port, error);
    if (!stream) {
      inputFailed(error);
      return;
    }
    if (!m_options.quiet) {
      diagnose(QStringLiteral("listening on %1%2; Ctrl+C ends")
                   .arg(stream->name(), m_options.udp->address.isEmpty()
                                            ? QStringLiteral(" of this computer")
                                            : QStringLiteral(" of ") + m_options.udp->address));
    }
    audio::RecordingSettings settings = RecordingSettingsFrom(m_options, std::nullopt);
    settings.source.live = true;
    settings.source.name = stream->name();
    m_file = stream->name();
    // The spans without the beacon in seconds from the start of listening: the records
    // beside them carry the UTC their sound arrived.
    decodeSound(stream->name(), stream->name(), std::nullopt,
                [&](const audio::RecordingSink &sink) {
                  return audio::DecodeUdpSound(*stream, settings, sink);
                });
  }

  /// Runs `decode` with a sink that writes what it hears: records, near misses, notices,
  /// the characters heard, the spans without the beacon (in UTC too from `soundStart`),
  /// the progress line and at the end what the sound gave.
  void decodeSound(
      const QString &name, const QString &shortName, const std::optional<QDateTime> &soundStart,
      const std::function<std::optional<QString>(const audio::RecordingSink &)> &decode) {
    audio::RecordingSink sink;
    SoundTally tally;
    sink.record = [this, &tally](const QString &line, const FromSound &sound) {
      ++tally.records;
      if (line.contains(QStringLiteral("???"))) ++tally.withGaps;
      emitRecord(line, sound);
    };
    sink.stopRequested = stopWasRequested;
    // A record with gaps is told here too, after its record.
    sink.nearMiss = [this, &name, &tally](const audio::frame::HeardFrame &frame,
                                          const QString &why) {
      ++tally.nearMisses;
      if (m_options.quiet) return;
      diagnose(QStringLiteral("%1 at %2 s: %3 (frame confidence %4)")
                   .arg(name, QString::number(frame.startSeconds, 'f', 1), why,
                        QString::number(frame.confidence, 'f', 2)));
    };
    sink.notice = [this](const QString &text) {
      if (!m_options.quiet) diagnose(text);
    };
    HeardLines heard([this](const QString &line) { writeError(line + u'\n'); });
    if (m_options.heard) sink.heard = [&heard](QChar c, double seconds) { heard.add(c, seconds); };
    const qint64 recordsBefore = m_records;
    // Where nothing of the beacon was heard for longer than a frame lasts, frames were
    // lost whole: said as the beacon is heard again, and at the end.
    BeaconSilence silence([this, &name, &soundStart](double from, double to) {
      if (!m_options.quiet) {
        diagnose(QStringLiteral("%1: %2").arg(name, BeaconSilenceText(from, to, soundStart)));
      }
    });
    sink.beaconHeard = [&silence](double from, double to) { silence.heard(from, to); };
    sink.clipped = [this, &name](long long places, double firstSeconds) {
      if (!m_options.quiet) {
        diagnose(QStringLiteral("%1: %2").arg(name, ClippedText(places, firstSeconds)));
      }
    };
    sink.progress = [&](double seconds, double totalSeconds) {
      tally.seconds = seconds;
      if (!m_progress || std::max(seconds, totalSeconds) <= ProgressAfterSeconds) return;
      m_progress->show(shortName, seconds, totalSeconds, m_records - recordsBefore);
    };
    const std::optional<QString> failure = decode(sink);
    heard.finish();
    if (m_progress) m_progress->clear();
    silence.finish(tally.seconds);
    if (failure) inputFailed(*failure);
    // What the recording gave, frame by frame: records are on standard output, the rest
    // would be known only from the warnings above.
    tally.nearMisses -= tally.withGaps;
    if (!m_options.quiet) diagnose(QStringLiteral("%1: %2").arg(name, TallyText(tally)));
  }

  /// Where the records of a recording were heard: its name, and its content read whole
  /// first, so that the same recording under another name adds nothing to the archive.
  static SoundSource sourceOf(const QString &input, const QString &shortName) {
    SoundSource source;
    source.name = shortName;
    if (input != u"-")
      source.sha256 = archive::FileSha256(input, stopWasRequested).value_or(QByteArray());
    return source;
  }

  void decodeLog(const QString &input) {
    const bool standardInput = input == u"-";
    const QString name = standardInput ? QStringLiteral("standard input") : input;
    if (standardInput && !standardInputOpen()) {
      inputFailed(QStringLiteral("standard input is closed; a log was expected"));
      return;
    }
    QFile standardInputFile;
    FollowedFile followed(standardInput ? QString() : input);
    QString error;
    // Unbuffered, so that a read past the end of a pipe sees what comes later.
    const bool opened =
        standardInput ? standardInputFile.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
                      : followed.open(error);
    QIODevice &device = standardInput ? static_cast<QIODevice &>(standardInputFile)
                                      : static_cast<QIODevice &>(followed.file());
    if (!opened) {
      inputFailed(QStringLiteral("cannot read %1: %2")
                      .arg(name, standardInput ? device.errorString() : error));
      return;
    }

    const qint64 recordsBefore = m_records;
    qint64 lineNumber = 1;
    NormalizedLine line;
    m_logName = standardInput ? name : QFileInfo(input).fileName();
    m_streaming = device.isSequential() || m_options.follow;
    m_keys.restart();
    LogExport exported;
    FrameScanner scanner({
        [this](const QString &frame, qint64) { emitLogRecord(frame); },
        [this, &name](qsizetype length, qint64 at) {
          nearMiss(name, at, QStringLiteral("frame cut short after %1 characters").arg(length));
        },
    });
    // Storing, a history export (csv or json) is read as one: its records keep their
    // times, sources and measurements.
    const bool mayBeExport = m_storer && !m_options.scan;
    LineReader reader(device, {
                                  [&](QStringView text) {
                                    if (m_storer) m_keys.addPiece(text);
                                    if (mayBeExport) exported.add(text);
                                    if (exported.importing.value_or(false)) return;
                                    if (m_options.scan) {
                                      scanner.feed(text, lineNumber);
                                    } else {
                                      line.append(text);
                                    }
                                  },
                                  [&] {
                                    if (mayBeExport && exported.decide(lineNumber)) {
                                      importLine(exported, name, lineNumber);
                                    } else if (!m_options.scan) {
                                      finishLine(line, name, lineNumber);
                                    }
                                    line.clear();
                                    if (m_storer) m_keys.endLine();
                                    ++lineNumber;
                                  },
                              });

    for (;;) {
      const qint64 count = reader.readAvailable();
      if (stopRequested) break;
      if (count > 0) continue;
      if (count < 0) {
        inputFailed(QStringLiteral("cannot read %1: %2").arg(name, device.errorString()));
        break;
      }
      if (!m_options.follow || device.isSequential()) break;
      const FollowedFile::Change change = followed.look(error);
      if (change == FollowedFile::Change::Removed) {
        if (error.isEmpty()) {
          diagnose(QStringLiteral("%1 was removed; stopping").arg(name));
        } else {
          inputFailed(QStringLiteral("cannot read %1: %2").arg(name, error));
        }
        break;
      }
      if (change != FollowedFile::Change::None) {
        // As tail -F does, a line left open runs on into what the log holds now: a
        // writer cut off mid-line goes on writing it there. Line numbers count anew, and
        // so do the places of its lines.
        lineNumber = 1;
        m_keys.restart();
        diagnose(
            change == FollowedFile::Change::Truncated
                ? QStringLiteral("%1 was truncated; reading it again from its start").arg(name)
                : QStringLiteral("%1 was replaced; reading the new file from its start").arg(name));
        continue;
      }
      flush();
      std::this_thread::sleep_for(FollowPollInterval);
    }
    reader.finish();
    if (m_records == recordsBefore && !m_options.quiet) sayNoneFound(name, reader.head());
  }

  /// A log that gave no record says so: it may not be the log meant, or be a recording.
  void sayNoneFound(const QString &name, const QByteArray &head) {
    const QString format = SoundFormatOfHead(head);
    if (format.isEmpty()) {
      diagnose(QStringLiteral("no beacon line found in %1").arg(name));
    } else {
      diagnose(QStringLiteral("%1 looks like %2 sound, not a log: --audio reads it as a recording")
                   .arg(name, format));
    }
  }

  void finishLine(NormalizedLine &line, const QString &name, qint64 lineNumber) {
    if (line.isTelemetry()) {
      emitLogRecord(line.text());
    } else if (line.startsWithCallSign()) {
      nearMiss(name, lineNumber, nearMissReason(line.length()));
    }
  }

  /// The lines of a log, while it may be a history export: the first decides.
  struct LogExport {
    QString text;  // of the line under way
    std::optional<bool> importing;
    archive::HistoryImport history;

    void add(QStringView piece) {
      if (importing == false || text.size() > LongestExportLine) return;
      text += piece;
    }
    /// At a line end: whether the line is one of an export.
    bool decide(qint64 lineNumber) {
      if (!importing && lineNumber == 1) importing = archive::HistoryImport::IsExport(text);
      if (!importing.value_or(false)) text.clear();
      return importing.value_or(false);
    }
  };

  void importLine(LogExport &exported, const QString &name, qint64 lineNumber) {
    QString problem;
    const std::optional<QList<archive::Reading>> readings =
        exported.history.readingsOf(exported.text, problem);
    exported.text.clear();
    if (!readings) {
      nearMiss(name, lineNumber, QStringLiteral("not a row of a history export: %1").arg(problem));
      return;
    }
    for (const archive::Reading &reading : *readings) emitImported(reading);
  }

  void emitLogRecord(const QString &normalizedLine) {
    emitRecord(normalizedLine, std::nullopt,
               m_storer ? m_keys.nextKey(normalizedLine) : QByteArray());
  }

  /// A record of a history export: stored as it was, written out as a record found.
  void emitImported(const archive::Reading &reading) {
    std::optional<FromSound> sound;
    if (reading.offsetSeconds || reading.utcMs) {
      sound.emplace();
      sound->seconds = reading.offsetSeconds.value_or(0);
      if (reading.utcMs) sound->utc = QDateTime::fromMSecsSinceEpoch(*reading.utcMs, Qt::UTC);
      sound->confidence = reading.measured.confidence.value_or(0);
      sound->pitchHz = reading.measured.pitchHz;
    }
    ++m_records;
    m_storer->store(m_records, reading);
    writeRecord(reading.line, sound);
  }

  void emitRecord(const QString &normalizedLine,
                  const std::optional<FromSound> &sound = std::nullopt,
                  const QByteArray &textKey = {}) {
    ++m_records;
    if (m_storer) {
      archive::Reading reading =
          sound ? archive::HeardReading(normalizedLine, *sound)
                : archive::TextReading(normalizedLine, {archive::SourceKind::Log, m_logName, {}},
                                       textKey);
      if (m_options.storeOrbit) archive::AddGeometry(reading, *m_options.storeOrbit);
      m_storer->store(m_records, reading);
    }
    writeRecord(normalizedLine, sound);
  }

  void writeRecord(const QString &normalizedLine, const std::optional<FromSound> &sound) {
    if (sound && !sound->utc && !m_options.startsUtc.isEmpty() && !m_saidNoUtc) {
      m_saidNoUtc = true;
      diagnose(
          QStringLiteral("records heard past the year 9999 have no UTC time: ISO 8601 "
                         "writes four digits of year"));
    }
    m_format->record(m_records, m_file, normalizedLine, sound, m_pending);
    // A live pass wants each record the moment its line is complete, and a frame heard
    // in sound is rare enough that each may go out on its own. Stored, a record from a
    // pipe is committed at once: the next line may be long in coming, and the archive's
    // other writers wait for the commit.
    if (m_options.follow || sound || (m_storer && m_streaming) ||
        m_pending.size() >= (m_storer ? StoringFlushSize : OutputFlushSize))
      flush();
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
    WriteOut(m_err, text.toUtf8());  // nowhere left to say it when this fails
  }

  bool writesToFile() const { return !m_options.outputFile.isEmpty(); }

  void flush() {
    // What goes out is in the archive first.
    if (m_storer) m_storer->commit();
    if (writesToFile() || m_outputFailed) return;  // a file is written whole at the end
    const bool closed = m_out == stdout && StandardOutputWasClosed();
    if (closed || !WriteOut(m_out, m_pending)) {
      // A full disk, a closed standard output: said once, and the status says it.
      const int failure = errno;
      m_outputFailed = true;
      diagnose(closed || failure == EBADF
                   ? QStringLiteral("cannot write standard output: it is closed")
                   : QStringLiteral("cannot write standard output: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(failure))));
    }
    m_pending.resize(0);  // keeps the buffer for the next records
  }

  int finish() {
    if (m_storer) m_storer->finish(m_options.quiet);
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
    if (m_inputFailed || m_outputFailed || (m_storer && m_storer->failed())) {
      return UsageOrInputError;
    }
    // Listening ends when the user ends it: that is its success, heard or not.
    if (m_options.udp) return Decoded;
    return m_records > 0 ? Decoded : NoneDecoded;
  }

  DecodeOptions m_options;
  std::FILE *m_out;
  std::FILE *m_err;
  QList<std::pair<QString, bool>> m_inputs;
  QString m_file;  // the input being read, as named
  std::unique_ptr<RecordFormat> m_format;
  std::optional<ProgressLine> m_progress;
  QByteArray m_pending;
  qint64 m_records = 0;
  bool m_inputFailed = false;
  bool m_outputFailed = false;
  bool m_saidNoUtc = false;
  std::unique_ptr<ArchiveStorer> m_storer;  // with --store
  archive::TextKeys m_keys;                 // the places of the log's lines
  QString m_logName;                        // the log being read
  bool m_streaming = false;                 // it comes from a pipe or is followed
};

}  // namespace

void RequestStop() { stopRequested = 1; }

namespace {
bool standardInputClosed = false;
bool standardOutputClosed = false;
}  // namespace

void NoteStandardInputState() {
  // Looked at before anything opens a file: the next file opened takes the lowest free
  // descriptor, and would be read as standard input or written as standard output.
  // /dev/null takes their places instead.
  if (::fcntl(STDIN_FILENO, F_GETFD) == -1) {
    standardInputClosed = true;
    ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if (::fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    standardOutputClosed = true;
    ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
}

bool StandardInputWasClosed() { return standardInputClosed; }
bool StandardOutputWasClosed() { return standardOutputClosed; }

bool ReadsAsRecording(const DecodeOptions &options, const QString &input) {
  if (options.audio || (input == u"-" && options.iq.raw)) return true;
  return input != u"-" &&
         (audio::input::LooksLikeRecording(input) || audio::iq::NamedAsIq(input, options.iq));
}

int RunDecoder(const DecodeOptions &options, std::FILE *out, std::FILE *err) {
  if (options.history) return RunHistory(options, out, err);
  return Run(options, out, err).run();
}

bool WriteOut(std::FILE *stream, const QByteArray &bytes) {
  if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) !=
                              std::size_t(bytes.size()))
    return false;
  return std::fflush(stream) == 0;
}

}  // namespace varnock::cli
