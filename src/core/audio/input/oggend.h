// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether an Ogg file ends as its writer ended it. Ogg states no length up front: the
// last page's position is the length, so a file cut between pages reads as a shorter
// recording, whole. Its writer marks the last page as the end of the stream, and a
// page cut through is shorter than its own header says.

namespace varnock::audio::input {

class ByteSource;

enum class OggEnd {
  NotOgg,  ///< no Ogg file, or one that cannot be looked into (a pipe)
  Whole,   ///< its last page is whole and ends the stream
  Cut,     ///< its last page is cut through, or does not end the stream
};

/// Looks at the start and the end of `source` and puts it back at its start.
OggEnd OggEndOf(ByteSource &source);

}  // namespace varnock::audio::input
