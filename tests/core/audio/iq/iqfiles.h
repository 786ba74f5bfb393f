// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// I/Q recordings written by iqfiles.py (Python's struct, json and tarfile), and the
// samples they hold, for the readers' tests.

#include "audio/iq/sampleformat.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <complex>

namespace varnock::testing {

/// Writes `frames` samples in `format` as `form` (sigmf, archive, wav, rf64, raw) at
/// `path`, with the key=value settings iqfiles.py takes.
inline void WriteIqFile(const QString &form, const QString &path, const QString &format, int frames,
                        const QStringList &keys = {}) {
  QProcess python;
  python.start(
      QStringLiteral("/usr/bin/python3"),
      QStringList{QStringLiteral(IQFILES_SCRIPT), form, path, format, QString::number(frames)} +
          keys);
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

/// The component iqfiles.py stores as k/128, as the reader gives it back.
inline float ExpectedComponent(int k, const audio::iq::SampleFormat &format) {
  using audio::iq::Component;
  switch (format.component) {
    case Component::UInt8: return (float(k) + 0.5f) / 128;
    case Component::UInt16: return (float(k) * 256 + 0.5f) / 32768;
    case Component::UInt32: return float((double(k) * 16777216 + 0.5) / 2147483648.0);
    default: return float(k) / 128;
  }
}

/// Sample n of every file iqfiles.py writes.
inline std::complex<float> ExpectedSample(long long n, const audio::iq::SampleFormat &format) {
  return {ExpectedComponent(int((37 * n) % 201) - 100, format),
          ExpectedComponent(int((91 * n) % 201) - 100, format)};
}

}  // namespace varnock::testing
