// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where each decoded frame of a recording falls in time: the sound kept, lost and
// overlapped, from the frames' timestamps and the damage met on the way.

#include <QtGlobal>

#include <optional>
#include <vector>

namespace varnock::audio::input {

/// Sound the recording lost to damage; the reader gives silence in its place.
struct LostSound {
  double atSeconds = 0;  ///< where it began, from the start of the recording
  double seconds = 0;    ///< how long; 0 where the damage spoiled sound of unknown length
};

/// Damage costs the sound it spoils and no more. Each decoded frame is placed where its
/// timestamp puts it: a gap before it is sound lost, which silence stands in for, so that
/// every later sample keeps its true time; sound it repeats is dropped; timestamps that
/// leap out of any pass are damage to the timestamps, and the sound follows on. A packet
/// that failed to decode is damage too, of the size the next frame's timestamp shows.
/// Times are seconds from the recording's first frame (or from where the stream says it
/// starts, where sound was lost before the first frame).
class SoundTimeline {
 public:
  explicit SoundTimeline(double rateHz);

  /// Where the stream says its sound starts, in its timestamps' seconds.
  void setStreamStart(double seconds);

  /// Frames placed so far, lost sound included: where the next frame follows on.
  qint64 framesKept() const { return m_framesKept; }
  double keptSeconds() const { return double(m_framesKept) / m_rateHz; }

  /// Something at `atSeconds` could not be decoded; the next frame placed tells how much
  /// sound it cost.
  void noteDamage(double atSeconds);

  /// The time of a packet from its timestamp (in seconds of the stream; none where it has
  /// none): before the first frame is placed, or without a timestamp, where the sound
  /// stands.
  double packetSeconds(std::optional<double> stampSeconds) const;
  /// A packet of the sound was read; `corrupt` where it was not read whole. Where good
  /// packets follow, a corrupt one is damage; where the recording ends, it may be a cut.
  void packetRead(bool corrupt, std::optional<double> stampSeconds);

  struct Placement {
    qint64 silentFrames = 0;   ///< silence first, for the sound lost before the frame
    qint64 skippedFrames = 0;  ///< its first frames, which repeat sound already placed
    qint64 firstFrame = 0;     ///< where its first frame kept falls, in frames
  };
  /// Places a decoded frame of `frames` frames, its timestamp `stampSeconds` (none where
  /// it has none): its frames after the skipped ones are kept.
  Placement place(std::optional<double> stampSeconds, qint64 frames);

  /// Sound lost so far, in order.
  const std::vector<LostSound> &lost() const { return m_lost; }
  /// Whether the last thing met was damage, with no good frame after it.
  bool lastWasDamage() const { return m_damagedLast; }
  /// Whether the damage at the end is where the recording was cut: nothing good followed
  /// it, or its last packet was read short where the recording states its length.
  bool endsInDamage(bool lengthStated) const;
  /// Every place damaged so far, with damage no frame followed as of unknown size; none of
  /// that where the recording was cut there (`cutThere`): a cut is said as a cut.
  std::vector<LostSound> damage(bool cutThere) const;

 private:
  double m_rateHz;
  qint64 m_framesKept = 0;
  std::optional<double> m_originSeconds;  // the timestamp that is 0 s
  std::optional<double> m_streamStartSeconds;
  std::optional<double> m_damagedAtSeconds;  // damage whose loss the next frame tells
  bool m_damagedLast = false;
  std::optional<double> m_corruptAtSeconds;  // the last packet was not read whole
  std::vector<LostSound> m_lost;
};

}  // namespace varnock::audio::input
