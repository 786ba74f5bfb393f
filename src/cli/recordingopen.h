// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A recording named on the command line opened as what it is, sound or an SDR's I/Q
// samples, and the settings the options give its decoding.

#include "audio/input/bytesource.h"
#include "audio/input/recordingreader.h"
#include "audio/iq/iqrecording.h"
#include "audio/recordingdecoder.h"
#include "cli/decoderun.h"

#include <QString>

#include <memory>

namespace varnock::cli {

/// One of the two, or the reason neither could be opened.
struct OpenedRecording {
  std::unique_ptr<audio::input::RecordingReader> sound;
  std::unique_ptr<audio::iq::IqRecording> iq;
  QString error;  ///< with the options that give what an I/Q recording lacks
};

/// Opens `input` ("-": standard input), naming it `name`. Sound from a pipe is read as it
/// arrives, never kept whole first: records come out as they are heard, and Ctrl+C keeps
/// what was heard. Standard input is raw I/Q where the options describe raw samples.
OpenedRecording OpenRecording(const DecodeOptions &options, const QString &input,
                              const QString &name, const audio::input::StopRequest &stop);

/// What the options say of decoding a recording that began at `startUtc` (none: what it
/// says itself); with an orbit, the Doppler an I/Q recording's front end takes out.
audio::RecordingSettings RecordingSettingsFrom(const DecodeOptions &options,
                                               const std::optional<QDateTime> &startUtc);

}  // namespace varnock::cli
