// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/tararchive.h"

#include <QByteArray>

#include <algorithm>

namespace varnock::audio::iq {

namespace {

// Tar is laid out in blocks of this size: each header fills one, and the data after it is padded
// up to a whole number of them.
constexpr qint64 BlockBytes = 512;
/// Names and pax records longer than this are no recording's.
constexpr qint64 LongestExtendedHeader = 1 << 20;

/// A field of digits: octal ASCII, or GNU's base-256 for sizes beyond 8 GB; -1 where it
/// is none.
qint64 Number(const char *field, int length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(field);
  // The top bit of the first byte marks a big-endian binary number, since no ASCII digit has it
  // set. The limit in the loop is tested before each shift by 8 bits, so the value stays within a
  // qint64.
  if (bytes[0] & 0x80) {
    qint64 value = bytes[0] & 0x3F;
    for (int i = 1; i < length; ++i) {
      if (value > (qint64(1) << 54)) return -1;
      value = (value << 8) | bytes[i];
    }
    return value;
  }
  // Leading spaces are skipped, and a space or NUL after the digits ends the field, so "0000644"
  // followed by NUL gives 420. A field without digits gives -1 and not 0, so a blank size is not
  // taken for an empty file.
  qint64 value = 0;
  bool digits = false;
  for (int i = 0; i < length; ++i) {
    const char c = field[i];
    if (c == ' ' && !digits) continue;
    if (c == '\0' || c == ' ') break;
    if (c < '0' || c > '7' || value > (qint64(1) << 58)) return -1;
    value = value * 8 + (c - '0');
    digits = true;
  }
  return digits ? value : -1;
}

/// A NUL-padded text field.
QByteArray Text(const char *field, int length) {
  return QByteArray(field, int(std::find(field, field + length, '\0') - field));
}

// The header's bytes are summed with the checksum field itself counted as eight spaces. Both sums
// are tried because some old tar programs added the bytes up as signed chars; the two differ only
// where a byte is 0x80 or more.
bool ChecksumHolds(const char *block) {
  const qint64 stated = Number(block + 148, 8);
  long unsignedSum = 0, signedSum = 0;
  for (int i = 0; i < BlockBytes; ++i) {
    const bool inField = i >= 148 && i < 156;
    unsignedSum += inField ? ' ' : static_cast<unsigned char>(block[i]);
    signedSum += inField ? ' ' : static_cast<signed char>(block[i]);
  }
  return stated == unsignedSum || stated == signedSum;
}

/// The path and size a pax header's records give, where they do.
void ReadPax(const QByteArray &records, QByteArray &path, qint64 &size) {
  // A record is "length key=value" and a newline, its length counting everything including its own
  // digits: "16 path=a/b.dat" plus the newline is 16 bytes. The value may hold spaces or further
  // equals signs, as only the first of each splits. Reading stops at a malformed record and keeps
  // what came before.
  qsizetype at = 0;
  while (at < records.size()) {
    const qsizetype space = records.indexOf(' ', at);
    if (space < 0) return;
    bool ok = false;
    const qsizetype length = records.mid(at, space - at).toLongLong(&ok);
    if (!ok || length <= space - at || at + length > records.size()) return;
    const QByteArray record = records.mid(space + 1, length - (space - at) - 2);
    const qsizetype equals = record.indexOf('=');
    if (equals > 0) {
      const QByteArray key = record.left(equals);
      const QByteArray value = record.mid(equals + 1);
      if (key == "path") path = value;
      if (key == "size") {
        const qint64 stated = value.toLongLong(&ok);
        if (ok && stated >= 0) size = stated;
      }
    }
    at += length;
  }
}

}  // namespace

std::optional<std::vector<TarMember>> ListTarMembers(input::ByteSource &source, QString &error) {
  if (!source.seekable()) {
    error = QStringLiteral("an archive is read from a file, not from a pipe");
    return std::nullopt;
  }
  const qint64 total = source.size();
  std::vector<TarMember> members;
  QByteArray nextPath;  // from a pax or GNU header, for the member that follows
  qint64 nextSize = -1;
  qint64 at = 0;
  char block[BlockBytes];
  for (;;) {
    if (at + BlockBytes > total) {
      if (members.empty()) {
        error = QStringLiteral("it is no tar archive");
        return std::nullopt;
      }
      break;  // an archive that lacks its closing blocks ends here
    }
    if (!source.seek(at) || source.read(block, BlockBytes) != BlockBytes) {
      error = QStringLiteral("it cannot be read: %1").arg(source.errorString());
      return std::nullopt;
    }
    // Has to come before the checksum test, which a block of zeros fails: its field holds no
    // digits, while the eight spaces counted in its place sum to 256.
    if (std::all_of(block, block + BlockBytes, [](char c) { return c == '\0'; })) break;
    if (!ChecksumHolds(block)) {
      error = members.empty() ? QStringLiteral("it is no tar archive")
                              : QStringLiteral("it is damaged at byte %1").arg(at);
      return std::nullopt;
    }
    qint64 size = Number(block + 124, 12);
    if (size < 0) {
      error = QStringLiteral("it is damaged at byte %1").arg(at);
      return std::nullopt;
    }
    const char type = block[156];
    const qint64 dataAt = at + BlockBytes;
    // Rounded up to whole blocks: 0 stays 0, 512 stays 512 and 513 becomes 1024.
    const qint64 padded = (size + BlockBytes - 1) / BlockBytes * BlockBytes;
    if (type == 'x' || type == 'L') {
      // Tested before the buffer is allocated, so that a damaged size cannot ask for gigabytes.
      if (size > LongestExtendedHeader) {
        error = QStringLiteral("it is damaged at byte %1").arg(at);
        return std::nullopt;
      }
      QByteArray extended(size, '\0');
      if (!source.seek(dataAt) || source.read(extended.data(), size) != size) {
        error = QStringLiteral("it is cut short at byte %1").arg(dataAt);
        return std::nullopt;
      }
      if (type == 'L') {
        nextPath = Text(extended.constData(), int(extended.size()));
      } else {
        ReadPax(extended, nextPath, nextSize);
      }
    } else {
      // A size from a pax header replaces the one in this block, both for the member listed and
      // for the step to the next header.
      if (nextSize >= 0) size = nextSize;
      // These types are plain files. Directories, links and other entries are stepped over without
      // being listed.
      if (type == '0' || type == '\0' || type == '7') {
        QByteArray path = Text(block, 100);
        if (Text(block + 257, 5) == "ustar") {
          const QByteArray prefix = Text(block + 345, 155);
          if (!prefix.isEmpty()) path = prefix + '/' + path;
        }
        // A long name from an extended header replaces the whole path, including the prefix joined
        // on above.
        if (!nextPath.isEmpty()) path = nextPath;
        members.push_back({QString::fromUtf8(path), dataAt, size});
      }
      // Cleared after unlisted entries too, or their name and size would pass to the next file.
      nextPath.clear();
      nextSize = -1;
    }
    // An extended header moves on by its own size, as `nextSize` then belongs to the member still
    // to come; the others move on by `size`, which may have been replaced above.
    at = dataAt +
         (type == 'x' || type == 'L' ? padded : (size + BlockBytes - 1) / BlockBytes * BlockBytes);
  }
  // A member cut short keeps the size it states: its reader says where it was cut.
  return members;
}

}  // namespace varnock::audio::iq
