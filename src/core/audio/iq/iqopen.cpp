// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/iqopen.h"

#include "audio/input/recordingname.h"
#include "audio/input/stereomix.h"
#include "audio/iq/iqwav.h"
#include "audio/iq/sigmf.h"
#include "audio/iq/tararchive.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>

namespace varnock::audio::iq {

namespace {

using Verdict = IqOpening::Verdict;

/// A sound card records at up to 192 kHz; a faster two-channel WAV comes from an SDR.
constexpr double MaxSoundRateHz = 192000;
/// Metadata is small; a larger file is no SigMF metadata.
constexpr qint64 LargestMeta = 16 << 20;

// These endings are compared with regard to case, unlike the raw endings below. A name ending in
// .sigmf-meta or .sigmf-data does not end in .sigmf, so the archive test cannot take half of a
// pair.
const QString MetaSuffix = QStringLiteral(".sigmf-meta");
const QString DataSuffix = QStringLiteral(".sigmf-data");
const QString ArchiveSuffix = QStringLiteral(".sigmf");

/// The formats file endings say, beyond SigMF and WAV.
std::optional<SampleFormat> FormatOfEnding(const QString &fileName) {
  // Only the part after the last dot counts, in lower case, so PASS.CU8 is read as pass.cu8 is.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == u"cf32" || suffix == u"fc32" || suffix == u"cfile") return SampleFormat{};
  if (suffix == u"cs16" || suffix == u"ci16" || suffix == u"sc16")
    return SampleFormat{Component::Int16, false};
  if (suffix == u"cu8") return SampleFormat{Component::UInt8, false};
  if (suffix == u"cs8" || suffix == u"ci8") return SampleFormat{Component::Int8, false};
  return std::nullopt;
}

// Leaves `recording` null and the needs flags false; a caller that knows what the user could
// supply sets the flag afterwards.
IqOpening Refuse(const QString &error) {
  IqOpening opening;
  opening.verdict = Verdict::Refused;
  opening.error = error;
  return opening;
}

// A link to a file counts, as stat follows it; a pipe does not. OpenIqRecording asks this first
// because looking at a pipe's first bytes would use them up before the real reader came to them.
bool IsRegularFile(const QString &path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

/// The recording opened on `layout`, refused for want of what reading it needs.
IqOpening Opened(std::unique_ptr<input::ByteSource> source, IqLayout layout, const QString &name,
                 const IqHints &hints, bool centreWanted = true) {
  // The user's centre replaces that of every segment, also where the recording changed its centre
  // between segments.
  if (hints.centreHz) {
    for (IqSegment &segment : layout.segments) segment.centreHz = hints.centreHz;
  }
  // Only the first segment must have a centre. A later one without it is let through, and
  // centreHzAt then gives none for its samples. A layout without segments passes here too, and
  // IqRecording::open refuses it.
  if (centreWanted && !layout.segments.empty() && !layout.segments.front().centreHz) {
    IqOpening opening = Refuse(QStringLiteral("%1 is an I/Q recording (%2), but its centre "
                                              "frequency is not known")
                                   .arg(name, layout.formName));
    // OpenWav looks at this flag to put a fuller message in place of this one.
    opening.needsCentre = true;
    return opening;
  }
  QString error;
  IqOpening opening;
  // Source and layout are given away here, so whatever is needed of them must be read before this
  // call.
  opening.recording = IqRecording::open(std::move(source), std::move(layout), name, error);
  if (!opening.recording) return Refuse(error);
  opening.verdict = Verdict::Iq;
  return opening;
}

// A null result goes with a reason in `error`; OpenWav and StereoIqEvidence drop that reason, the
// other callers refuse with it.
std::unique_ptr<input::ByteSource> OpenSource(const QString &path, const input::StopRequest &stop,
                                              QString &error) {
  return input::OpenByteSource(path, QFileInfo(path).fileName(), stop, error);
}

// Either half leads to the same base: "pass.sigmf-data" has 15 characters, less the ending's 11
// leaves "pass", and the metadata is "pass.sigmf-meta". The metadata is read first even where the
// data file was named, because it may name another file as its samples.
IqOpening OpenSigmfPair(const QString &path, const IqHints &hints, const input::StopRequest &stop) {
  const QFileInfo given(path);
  const QString base =
      path.left(path.size() - (path.endsWith(MetaSuffix) ? MetaSuffix.size() : DataSuffix.size()));
  const QString metaPath = base + MetaSuffix;
  const QString metaName = QFileInfo(metaPath).fileName();
  QFile metaFile(metaPath);
  if (!metaFile.open(QIODevice::ReadOnly)) {
    return Refuse(QStringLiteral("%1 is half of a SigMF recording, but its metadata, %2, "
                                 "cannot be read: %3")
                      .arg(given.fileName(), metaName, metaFile.errorString()));
  }
  // At most 16 MiB are taken in, so a huge file under this name cannot fill the memory; what lies
  // beyond is not looked at.
  const QByteArray meta = metaFile.read(LargestMeta);
  // The usual neighbour, kept unless the metadata names a dataset of its own.
  QString dataPath = base + DataSuffix;
  if (const QString dataset = SigmfDatasetName(meta); !dataset.isEmpty()) {
    // Only a file beside the metadata: a path in a file must not lead anywhere else.
    if (dataset.contains(u'/') || dataset.contains(u'\\') || dataset == u".." || dataset == u".")
      return Refuse(QStringLiteral("%1 names its samples as %2; only a file beside it is read")
                        .arg(metaName, dataset));
    // Taken from the metadata's folder, not from the working directory.
    dataPath = QFileInfo(metaPath).dir().filePath(dataset);
  }
  QString error;
  // The data must be open before the metadata is interpreted, since ReadSigmfMeta is given its
  // size. The 0 before it says that the samples' bytes start with the file.
  std::unique_ptr<input::ByteSource> data = OpenSource(dataPath, stop, error);
  if (!data) return Refuse(error);
  std::optional<IqLayout> layout = ReadSigmfMeta(meta, metaName, 0, data->size(), error);
  if (!layout) return Refuse(error);
  return Opened(std::move(data), std::move(*layout), given.fileName(), hints);
}

// One source serves the member list, the metadata and then the samples, so the layout's byte
// offsets count from the start of the archive, not of the member.
IqOpening OpenSigmfArchive(const QString &path, const IqHints &hints,
                           const input::StopRequest &stop) {
  const QString name = QFileInfo(path).fileName();
  QString error;
  std::unique_ptr<input::ByteSource> source = OpenSource(path, stop, error);
  if (!source) return Refuse(error);
  const auto members = ListTarMembers(*source, error);
  if (!members) return Refuse(QStringLiteral("%1 is no SigMF archive: %2").arg(name, error));
  QStringList metas;
  // Points into `members`, which must stay unchanged while this is used.
  const TarMember *meta = nullptr;
  // The loop goes on after the first match so that a refusal can list every recording. Past the
  // check below there was exactly one match, so `meta` is not null.
  for (const TarMember &member : *members) {
    if (!member.path.endsWith(MetaSuffix)) continue;
    metas << member.path;
    meta = &member;
  }
  if (metas.size() != 1) {
    return Refuse(metas.isEmpty()
                      ? QStringLiteral("%1 is a tar archive without a .sigmf-meta").arg(name)
                      : QStringLiteral("%1 holds %2 recordings (%3); extract them and name one")
                            .arg(name)
                            .arg(metas.size())
                            .arg(metas.join(QStringLiteral(", "))));
  }
  // Checked before the buffer is made, because the size comes from the archive itself and would be
  // allocated as it stands.
  if (meta->size > LargestMeta)
    return Refuse(QStringLiteral("%1: its metadata is too large").arg(name));
  // Listing the members has moved the source, so the seek is needed; a short read counts as a cut
  // archive.
  QByteArray metaBytes(meta->size, '\0');
  if (!source->seek(meta->offset) || source->read(metaBytes.data(), meta->size) != meta->size)
    return Refuse(QStringLiteral("%1 is cut short in %2").arg(name, meta->path));
  // The samples are looked for in the metadata's folder within the archive: "a/x.sigmf-meta" gives
  // "a/x.sigmf-data", or "a/iq.bin" where the metadata names "iq.bin". Without a folder
  // lastIndexOf gives -1, left(0) is empty and the bare name remains. The result is only compared
  // with member names, never opened as a path.
  QString dataPath = meta->path.left(meta->path.size() - MetaSuffix.size()) + DataSuffix;
  if (const QString dataset = SigmfDatasetName(metaBytes); !dataset.isEmpty()) {
    const qsizetype slash = meta->path.lastIndexOf(u'/');
    dataPath = meta->path.left(slash + 1) + dataset;
  }
  // The path must match exactly; of members with the same path the first is taken.
  const auto data = std::find_if(members->begin(), members->end(),
                                 [&](const TarMember &member) { return member.path == dataPath; });
  if (data == members->end())
    return Refuse(QStringLiteral("%1 holds %2 but not %3").arg(name, meta->path, dataPath));
  // The member's offset and size stand where the pair passes 0 and the file's size.
  std::optional<IqLayout> layout =
      ReadSigmfMeta(metaBytes, meta->path, data->offset, data->size, error);
  if (!layout) return Refuse(error);
  return Opened(std::move(source), std::move(*layout), name, hints);
}

/// Whether a two-channel WAV's first seconds are I and Q; the evidence, or empty.
QString StereoIqEvidence(const QString &path, const IqLayout &layout) {
  // The file is opened a second time, so that the caller's source is not read on by the probe. A
  // failure here gives no evidence, and the file then goes to the sound reader.
  QString error;
  std::unique_ptr<input::ByteSource> source = OpenSource(path, {}, error);
  if (!source) return {};
  // The layout is copied, as the caller still needs its own for the real opening.
  const std::unique_ptr<IqRecording> probe =
      IqRecording::open(std::move(source), layout, {}, error);
  if (!probe) return {};
  input::StereoMix judge(layout.rateHz);
  std::vector<std::complex<float>> block(8192);
  std::vector<float> interleaved;
  // Counted in complex samples. A recording shorter than this ends the loop by a read of 0, and
  // the judgement rests on what there was.
  qint64 left = qint64(input::StereoMix::ProbeSeconds * layout.rateHz);
  while (left > 0) {
    const qint64 count = probe->read(
        std::span(block.data(), std::size_t(std::min<qint64>(left, qint64(block.size())))));
    if (count <= 0) break;
    interleaved.resize(2 * std::size_t(count));
    for (qint64 n = 0; n < count; ++n) {
      interleaved[2 * std::size_t(n)] = block[std::size_t(n)].real();
      interleaved[2 * std::size_t(n) + 1] = block[std::size_t(n)].imag();
    }
    judge.observe(interleaved);
    left -= count;
  }
  return judge.iqEvidence();
}

// The tests run from cheap to costly: header, name, then the samples themselves. A file without
// evidence comes back as Sound, and so does one that cannot be opened. Of the hints only the
// centre has an effect; rate and format come from the header.
IqOpening OpenWav(const QString &path, const IqHints &hints, const input::StopRequest &stop) {
  const QString name = QFileInfo(path).fileName();
  QString error;
  std::unique_ptr<input::ByteSource> source = OpenSource(path, stop, error);
  if (!source) return {};  // the sound reader says why
  const std::optional<IqWavHeader> header = ReadIqWavHeader(*source, error);
  if (!header || header->channels != 2) return {};
  const input::RecordingNameFacts facts = input::ReadRecordingName(name);
  QString evidence;
  // The first evidence found is the one told. A rate of exactly 192 kHz is still a sound card's.
  if (header->auxi) {
    evidence = QStringLiteral("it has the 'auxi' chunk that SDR programs write");
  } else if (header->rateHz > MaxSoundRateHz) {
    evidence = QStringLiteral("its sample rate, %1, is above any sound card's")
                   .arg(RateText(header->rateHz));
  } else if (facts.iq) {
    evidence = QStringLiteral("its name is the one %1 gives I/Q recordings").arg(facts.writer);
  }
  // Without evidence an unreadable format is left to the sound reader; with it the file is refused
  // here, lest I/Q be played as sound.
  if (!header->format) {
    if (evidence.isEmpty()) return {};
    return Refuse(QStringLiteral("%1 looks like an I/Q recording (%2), but %3")
                      .arg(name, evidence, header->formatProblem));
  }
  IqLayout layout;
  layout.formName = header->rf64 ? QStringLiteral("RF64") : QStringLiteral("WAV");
  layout.format = *header->format;
  layout.rateHz = header->rateHz;
  IqSegment segment;
  segment.byteOffset = header->dataOffset;
  if (header->dataBytes) {
    segment.frames = *header->dataBytes / layout.format.sampleBytes();
    layout.endsInPartialSample = *header->dataBytes % layout.format.sampleBytes() != 0;
  }
  if (header->auxi) {
    segment.centreHz = header->auxi->centreHz;
    segment.startUtc = header->auxi->startUtc;
  }
  // The chunk goes before the name, for centre and start separately: a centre from the chunk can
  // stand beside a start from the name.
  if (!segment.centreHz) segment.centreHz = facts.centreHz;
  if (!segment.startUtc) {
    segment.startUtc = facts.startUtc;
    // Set even if the name gave no time; Reader::arrange keeps it only together with a start.
    layout.startFromName = true;
  }
  layout.segments.push_back(segment);
  // Comes last because it reads seconds of samples, and needs the finished layout to do so.
  if (evidence.isEmpty()) {
    evidence = StereoIqEvidence(path, layout);
    if (evidence.isEmpty()) return {};
  }
  IqOpening opening = Opened(std::move(source), std::move(layout), name, hints);
  // The flag and the refusal stay as Opened set them; only the text changes, to tell why the file
  // was taken for I/Q.
  if (opening.needsCentre) {
    opening.error = QStringLiteral(
                        "%1 looks like an I/Q recording (%2), but its centre "
                        "frequency is not known: it has no 'auxi' chunk that says, "
                        "and its name does not")
                        .arg(name, evidence);
  }
  return opening;
}

// What the user says goes before the name, and for the format the name's own statement goes before
// its ending.
IqOpening OpenRaw(std::unique_ptr<input::ByteSource> source, const QString &name,
                  const IqHints &hints) {
  const input::RecordingNameFacts facts = input::ReadRecordingName(name);
  // This comes before the hints are looked at, so a full set of hints does not change the refusal.
  if (!facts.unsupported.isEmpty())
    return Refuse(QStringLiteral("%1 cannot be read: %2").arg(name, facts.unsupported));
  IqLayout layout;
  layout.formName = QStringLiteral("raw I/Q");
  std::optional<SampleFormat> format = hints.format;
  if (!format && !facts.sampleFormat.isEmpty()) format = SampleFormatNamed(facts.sampleFormat);
  if (!format) format = FormatOfEnding(name);
  const std::optional<double> rate = hints.rateHz ? hints.rateHz : facts.rateHz;
  // All that is wanting is gathered first, so that the user learns it in one go. The centre is
  // settled here, and Opened's own check finds it present.
  IqOpening missing;
  missing.needsFormat = !format;
  missing.needsRate = !rate;
  missing.needsCentre = !hints.centreHz && !facts.centreHz;
  if (missing.needsFormat || missing.needsRate || missing.needsCentre) {
    QStringList wanted;
    if (missing.needsFormat) wanted << QStringLiteral("the format of its samples");
    if (missing.needsRate) wanted << QStringLiteral("its sample rate");
    if (missing.needsCentre) wanted << QStringLiteral("its centre frequency");
    // The list has at least one entry here. With all three wanting, the text reads "the format of
    // its samples, its sample rate and its centre frequency".
    const QString last = wanted.takeLast();
    missing.verdict = Verdict::Refused;
    missing.error = QStringLiteral(
                        "%1 holds raw I/Q samples, which say nothing of themselves: "
                        "reading them needs %2")
                        .arg(name, wanted.isEmpty() ? last
                                                    : wanted.join(QStringLiteral(", ")) +
                                                          QStringLiteral(" and ") + last);
    return missing;
  }
  layout.format = *format;
  layout.rateHz = *rate;
  // Offset 0 and an open length: the size of the source, or the end of a pipe, decides how many
  // samples there are.
  IqSegment segment;
  segment.centreHz = facts.centreHz;
  segment.startUtc = facts.startUtc;
  layout.startFromName = true;
  layout.segments.push_back(segment);
  return Opened(std::move(source), std::move(layout), name, hints);
}

// Bytes 0 to 3 hold the form, 4 to 7 a size that is not looked at, 8 to 11 "WAVE". It reads
// through its own handle, so the source opened later still begins at byte 0.
bool LooksLikeWav(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(12);
  return head.size() == 12 &&
         (head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("BW64")) &&
         head.mid(8, 4) == "WAVE";
}

}  // namespace

bool NamedAsIq(const QString &path, const IqHints &hints) {
  const QString name = QFileInfo(path).fileName();
  if (name.endsWith(MetaSuffix) || name.endsWith(DataSuffix) || name.endsWith(ArchiveSuffix))
    return true;
  const input::RecordingNameFacts facts = input::ReadRecordingName(name);
  // A WAV with an I/Q name is left to the look at its contents; `hints.raw` still makes the last
  // line true for it.
  if (facts.iq && !name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) return true;
  return FormatOfEnding(name).has_value() || hints.raw;
}

// SigMF goes by name alone. The WAV check comes before the raw one, so a file with a WAV head is
// read by its header even if named .cf32 or given with `hints.raw`.
IqOpening OpenIqRecording(const QString &path, const IqHints &hints,
                          const input::StopRequest &stop) {
  const QString name = QFileInfo(path).fileName();
  if (name.endsWith(MetaSuffix) || name.endsWith(DataSuffix))
    return OpenSigmfPair(path, hints, stop);
  if (name.endsWith(ArchiveSuffix)) return OpenSigmfArchive(path, hints, stop);
  const bool regular = IsRegularFile(path);
  if (regular && LooksLikeWav(path)) return OpenWav(path, hints, stop);
  // An empty result has the verdict Sound.
  if (!NamedAsIq(path, hints)) return {};
  QString error;
  std::unique_ptr<input::ByteSource> source = OpenSource(path, stop, error);
  // The name or the user has called it I/Q by now, so a failure is a refusal and not left to the
  // sound reader.
  if (!source) return Refuse(error);
  return OpenRaw(std::move(source), name, hints);
}

IqOpening OpenRawIq(std::unique_ptr<input::ByteSource> source, const QString &name,
                    const IqHints &hints) {
  return OpenRaw(std::move(source), name, hints);
}

}  // namespace varnock::audio::iq
