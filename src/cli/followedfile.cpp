// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/followedfile.h"

#include <sys/stat.h>

namespace varnock::cli {

namespace {

/// Unbuffered, so that a read past the end of a growing file sees what comes later.
constexpr auto OpenMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

}  // namespace

FollowedFile::FollowedFile(QString path) : m_path(std::move(path)), m_file(m_path) {}

bool FollowedFile::open(QString &error) {
  if (!m_file.open(OpenMode)) {
    error = m_file.errorString();
    return false;
  }
  struct stat opened {};
  if (::fstat(m_file.handle(), &opened) == 0) {
    m_device = opened.st_dev;
    m_inode = opened.st_ino;
  }
  return true;
}

FollowedFile::Change FollowedFile::look(QString &error) {
  struct stat atPath {};
  if (::stat(QFile::encodeName(m_path).constData(), &atPath) != 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!m_missingSince) m_missingSince = now;
    return now - *m_missingSince >= RemovedAfter ? Change::Removed : Change::None;
  }
  m_missingSince.reset();

  if (atPath.st_dev != m_device || atPath.st_ino != m_inode) {
    m_file.close();
    if (!open(error)) return Change::Removed;
    return Change::Replaced;
  }
  // Only a size below what was read tells a truncation: one refilled past that point
  // before this look cannot be told from a log that grew.
  struct stat opened {};
  if (::fstat(m_file.handle(), &opened) == 0 && opened.st_size < m_file.pos()) {
    m_file.seek(0);
    return Change::Truncated;
  }
  return Change::None;
}

}  // namespace varnock::cli
