// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode --history: the archive's records, in any format, over a stretch of time.
#include "archive/archive.h"
#include "cli/decoderun.h"
#include "cli/historyformats.h"
#include "report/report.h"

#include <cerrno>
#include <cstring>

namespace varnock::cli {

namespace {
// A threshold, not a limit: it is checked after a record is appended, so the buffer can pass 65536
// bytes by up to that record's length.
constexpr qsizetype OutputFlushSize = 1 << 16;

void say(std::FILE *err, const QString &message) {
  WriteOut(err, (QStringLiteral("varnock-decode: ") + message + u'\n').toUtf8());
}
}  // namespace

int RunHistory(const DecodeOptions &options, std::FILE *out, std::FILE *err) {
  archive::ArchiveProblem problem;
  const auto archive =
      archive::Archive::open(options.archivePath, archive::Archive::Purpose::Read, problem);
  if (!archive) {
    say(err, problem.message());
    // A missing archive counts as one without records; any other problem opening it is an error.
    return problem.kind == archive::ArchiveProblem::Kind::Missing ? NoneDecoded : UsageOrInputError;
  }
  const std::unique_ptr<HistoryFormat> format = MakeHistoryFormat(
      options.format, options.localeSeparator, options.channel, options.reportRecord);
  const bool toFile = !options.outputFile.isEmpty();
  QByteArray pending = format->header();
  qint64 records = 0;
  bool outputFailed = false;
  // Does nothing when writing to a file, where the whole output must stay in `pending` for the one
  // atomic write, nor after a failed write, so the failure is reported once.
  auto flush = [&] {
    if (toFile || outputFailed) return;
    if (!WriteOut(out, pending)) {
      outputFailed = true;
      say(err, QStringLiteral("cannot write standard output: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The size goes to zero but the allocated memory stays, ready for the next batch.
    pending.resize(0);
  };
  archive::RecordFilter filter;
  filter.fromMs = options.fromMs;
  filter.toMs = options.toMs;
  const auto failure = archive->forEachRecord(filter, [&](const archive::ArchivedRecord &record) {
    format->record(++records, record, pending);
    if (pending.size() >= OutputFlushSize) flush();
    // False after a failed write asks the walk to stop, since nothing more could be written.
    return !outputFailed;
  });
  // A failed read is reported at once, yet the records read before it are still written out; the
  // status tells of the failure at the end.
  if (failure) say(err, failure->message());
  QString footerProblem;
  const std::optional<QByteArray> footer = format->footer(footerProblem);
  if (!footer) {
    say(err, footerProblem);
    // Without a footer nothing more is written, neither the file nor what is still pending.
    return failure ? UsageOrInputError : NoneDecoded;
  }
  pending += *footer;
  if (toFile) {
    if (const auto why = WriteFileAtomically(options.outputFile, pending)) {
      say(err, QStringLiteral("cannot write %1: %2").arg(options.outputFile, *why));
      return UsageOrInputError;
    }
  } else {
    flush();
  }
  if (failure || outputFailed) return UsageOrInputError;
  return records > 0 ? Decoded : NoneDecoded;
}

}  // namespace varnock::cli
