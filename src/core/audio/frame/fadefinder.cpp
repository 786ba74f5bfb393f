// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/fadefinder.h"

#include "audio/common/decodertime.h"
#include "audio/frame/spinnotches.h"
#include "audio/keying/levelprofile.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::frame {

namespace {

/// The envelope is the coherent sum over this many chunks (16 ms): short against a
/// notch's edge, long enough to keep a station 200 Hz away out (a window half as long
/// lets it in, and its beat with the tone reads as fades all over the frame).
constexpr int WindowChunks = 8;
/// An edge runs from the last time the envelope stood at this share of the key-down
/// level to the first time it stood at the other.
constexpr double HighShare = 0.85;
constexpr double LowShare = 0.35;
/// Keyed edges (5 ms raised cosine) take about 5 chunks through the window; a notch's
/// 15 to 20.
constexpr long long SlowEdgeChunks = 13;
/// The element's own level is taken over this many chunks before a fall or after a rise.
constexpr long long PlateauChunks = 20;
/// The window's energy over the noise needed to follow the envelope at all (its noise is
/// then a sixth of the level), and to tell a slow edge from a fast one that the noise
/// drew out (a twelfth: below that, the window's noise, which lasts as long as the
/// window, makes keyed edges look as slow as a notch's often enough to matter).
constexpr double LeastWindowEnergy = 36;
constexpr double LeastSlowEdgeEnergy = 150;
/// A transmitter that chirps rises slowly every time; a notch comes every few seconds.
/// Counted as slow for that, rises a little quicker than a notch's too: a chirp that
/// settles within 20 ms rises about that fast, and may cross SlowEdgeChunks in noise.
constexpr int MostSlowRisesInThree = 1;
constexpr long long SlowishEdgeChunks = 7;

/// A keyed element that never reaches the key-down level: keyed in a notch's flank.
/// Its peak must stay this far below the level, and the tone stand this far over the
/// noise in the window for that to be sure.
constexpr double WeakPeakShare = 0.75;
constexpr double LeastWeakWindowEnergy = 50;
/// And it lasts this long over LowShare: a third of a dit at 20 WPM.
constexpr long long ShortestWeakChunks = 10;

enum class Kind { Fall, Rise, Weak };

/// Within this much of its deepest point it holds the tone below HighShare.
constexpr double NotchCoreSeconds = 0.1;
/// It takes the tone from the full level to a tenth of it in no less than this.
constexpr double FlankSeconds = 0.03;
struct Edge {
  Kind kind = Kind::Fall;
  long long from = 0;  // a fall or a rise: the last chunk at one share; a weak element: its start
  long long to = 0;    // the first chunk at the other share; a weak element: its end
  bool slow = false;
  bool rise() const { return kind == Kind::Rise; }
};

/// What the envelope shows: its edges, and the stretches where the tone stood at the
/// full level (no notch can be there).
struct Envelope {
  std::vector<Edge> edges;
  std::vector<ChunkSpan> full;
  /// The envelope itself as a share of the level, chunk by chunk from `first`; NaN where
  /// it is not clear.
  long long first = 0;
  std::vector<double> shares;

  double shareAt(long long k) const {
    return k >= first && k < first + (long long)shares.size() ? shares[std::size_t(k - first)]
                                                              : std::nan("");
  }
};

/// The envelope over [fromChunk, toChunk), and the edges and the full level it shows.
Envelope traceEnvelope(const track::MixedSignal &signal, const keying::LevelProfile &levelProfile,
                       long long fromChunk, long long toChunk) {
  enum class State { Unknown, High, Low };
  Envelope envelope;
  std::vector<Edge> &edges = envelope.edges;
  State state = State::Unknown;
  long long lastHigh = -1, lastLow = -1;
  // Since the envelope last left LowShare: its peak, and whether the tone stood clear
  // enough all along to call it weak.
  double peak = 0;
  bool weakSure = false;
  const long long half = WindowChunks / 2;
  const double samples = SamplesOfChunks(WindowChunks);
  const long long first = std::max(fromChunk, signal.firstKept()) + half;
  const long long last = std::min(toChunk, signal.available()) - half;
  envelope.first = first;
  std::vector<double> &shares = envelope.shares;
  shares.assign(std::size_t(std::max(0LL, last - first)), std::nan(""));
  for (long long k = first; k < last; ++k) {
    const double level = keying::LevelAt(levelProfile, double(k));
    const track::TrackPoint &track = signal.trackAt(k);
    const bool clear = level > 0 && track.tone && track.noiseVariance > 0 &&
                       samples * level / track.noiseVariance >= LeastWindowEnergy &&
                       !signal.retunedWithin(k - half, k + half);
    if (!clear) {
      state = State::Unknown;
      continue;
    }
    const double share = std::abs(signal.sum(k - half, k + half)) / samples / std::sqrt(level);
    shares[std::size_t(k - first)] = share;
    const double energy = samples * level / track.noiseVariance;
    const auto slow = [&](long long from) {
      return k - from >= SlowEdgeChunks && energy >= LeastSlowEdgeEnergy;
    };
    peak = std::max(peak, share);
    weakSure = weakSure && energy >= LeastWeakWindowEnergy;
    if (share >= HighShare) {
      if (state == State::Low) {
        edges.push_back({Kind::Rise, lastLow, k, slow(lastLow)});
      }
      state = State::High;
      lastHigh = k;
      if (!envelope.full.empty() && envelope.full.back().second == k) {
        ++envelope.full.back().second;
      } else {
        envelope.full.emplace_back(k, k + 1);
      }
    } else if (share <= LowShare) {
      if (state == State::High) {
        edges.push_back({Kind::Fall, lastHigh, k, slow(lastHigh)});
      } else if (state == State::Low && weakSure && peak < WeakPeakShare &&
                 k - lastLow >= ShortestWeakChunks) {
        edges.push_back({Kind::Weak, lastLow, k, true});
      }
      state = State::Low;
      lastLow = k;
      peak = 0;
      weakSure = energy >= LeastWeakWindowEnergy;
    }
  }
  return envelope;
}

/// A slow edge is timed again against the level of the element it falls from or rises
/// to: one keyed a little weaker than the frame's level would reach HighShare only at
/// its very top, and look slow.
void retimeSlowEdges(Envelope &envelope) {
  const auto at = [&envelope](long long k) { return envelope.shareAt(k); };
  const auto plateau = [&](long long from, long long to) {
    std::vector<double> values;
    for (long long k = from; k < to; ++k) {
      if (!std::isnan(at(k))) values.push_back(at(k));
    }
    if (values.empty()) return std::nan("");
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
  };
  for (Edge &edge : envelope.edges) {
    if (!edge.slow || edge.kind == Kind::Weak) continue;
    if (edge.kind == Kind::Fall) {
      const double level = plateau(edge.from - PlateauChunks, edge.from + 1);
      long long high = edge.to, low = edge.to;
      while (high > edge.from && !(at(high) >= HighShare * level)) --high;
      while (low > high + 1 && at(low - 1) <= LowShare * level) --low;
      edge.slow = low - high >= SlowEdgeChunks;
    } else {
      const double level = plateau(edge.to, edge.to + PlateauChunks);
      long long low = edge.from, high = edge.from;
      while (low < edge.to && !(at(low) <= LowShare * level)) ++low;
      while (high < edge.to && !(at(high) >= HighShare * level)) ++high;
      while (low + 1 < high && at(low + 1) <= LowShare * level) ++low;
      edge.slow = high - low >= SlowEdgeChunks;
    }
  }
}

/// The spans in order, those that overlap made one.
std::vector<ChunkSpan> merged(std::vector<ChunkSpan> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<ChunkSpan> out;
  for (const ChunkSpan &span : spans) {
    if (!out.empty() && span.first <= out.back().second) {
      out.back().second = std::max(out.back().second, span.second);
    } else {
      out.push_back(span);
    }
  }
  return out;
}

/// The parts of `span` outside the spans, in order, of `heard`, each at least `shortest`
/// chunks long.
std::vector<ChunkSpan> outside(const ChunkSpan &span, const std::vector<ChunkSpan> &heard,
                               double shortest) {
  const double least = std::max(shortest, 1.0);
  std::vector<ChunkSpan> parts;
  long long from = span.first;
  const auto keep = [&](long long to) {
    if (double(to - from) >= least) parts.emplace_back(from, to);
  };
  auto run = std::lower_bound(heard.begin(), heard.end(), span.first,
                              [](const ChunkSpan &s, long long c) { return s.second <= c; });
  for (; run != heard.end() && run->first < span.second; ++run) {
    keep(std::min(span.second, run->first));
    from = std::max(from, run->second);
  }
  keep(span.second);
  return parts;
}

/// A transmitter that chirps rises slowly every time: where most rises are slowish, no
/// rise says anything of a fade.
void discountChirpedRises(std::vector<Edge> &edges) {
  const auto rises =
      std::count_if(edges.begin(), edges.end(), [](const Edge &e) { return e.rise(); });
  const auto slowish = std::count_if(edges.begin(), edges.end(), [](const Edge &e) {
    return e.rise() && e.to - e.from >= SlowishEdgeChunks;
  });
  if (slowish * 3 > rises * MostSlowRisesInThree) {
    for (Edge &edge : edges) {
      if (edge.rise()) edge.slow = false;
    }
  }
}

/// The fades found from their slow edges, and where each notch is deepest, about.
struct EdgeFades {
  std::vector<ChunkSpan> fades;
  std::vector<double> middles;
};

EdgeFades fadesAtEdges(const std::vector<Edge> &edges) {
  const auto longest = (long long)std::ceil(ChunksOfSeconds(MaxFadeSeconds));
  const double half = ChunksOfSeconds(NotchHalfSeconds);
  const long long margin = WindowChunks / 2;
  EdgeFades found;
  const auto add = [&found](long long from, long long to, double middle) {
    found.fades.emplace_back(from, to);
    found.middles.push_back(middle);
  };
  // The next rise to the full level after edge i, if within `reach` chunks of `from`.
  const auto nextRise = [&edges](std::size_t i, long long from, long long reach) -> const Edge * {
    for (std::size_t j = i + 1; j < edges.size() && edges[j].from <= from + reach; ++j) {
      if (edges[j].rise()) return &edges[j];
    }
    return nullptr;
  };
  long long keyWentUp = -1;  // where the last fast fall left the full level
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge &edge = edges[i];
    if (edge.kind == Kind::Fall && !edge.slow) keyWentUp = edge.from;
    if (!edge.slow) continue;
    switch (edge.kind) {
      case Kind::Fall: {
        // Until the tone is back: a slow rise, or the key going down at the full level.
        long long end = edge.from + longest;
        double middle = double(edge.from) + half;
        if (const Edge *rise = nextRise(i, edge.from, 2 * longest)) {
          end = rise->slow ? rise->to + margin : std::min(end, rise->to);
          if (rise->slow) middle = double(edge.from + rise->to) / 2;
        }
        add(edge.from - margin, end, middle);
        break;
      }
      case Kind::Rise:
        add(std::max(edge.to - longest, keyWentUp), edge.to + margin, double(edge.to) - half);
        break;
      case Kind::Weak: {
        // The notch may reach either way, as far as the full level heard around it.
        long long end = edge.to + longest;
        if (const Edge *rise = nextRise(i, edge.to, longest)) end = std::min(end, rise->to);
        add(std::max(edge.from - longest, keyWentUp), end, double(edge.from + edge.to) / 2);
        break;
      }
    }
  }
  return found;
}

/// The fades, merged, less what was heard. A notch takes tens of milliseconds to take the
/// tone down, or to give it back: where the key went up or down at the full level, the
/// key-up beside it is still heard, as is wherever the tone stood at its full level.
std::vector<ChunkSpan> unheardParts(std::vector<ChunkSpan> fades, const Envelope &envelope) {
  std::vector<ChunkSpan> heard = envelope.full;
  const auto guard = (long long)std::lround(ChunksOfSeconds(FlankSeconds));
  for (const Edge &edge : envelope.edges) {
    if (edge.slow || edge.kind == Kind::Weak) continue;
    if (edge.kind == Kind::Fall) heard.emplace_back(edge.from, edge.from + guard);
    if (edge.kind == Kind::Rise) heard.emplace_back(edge.to - guard, edge.to);
  }
  heard = merged(std::move(heard));
  std::vector<ChunkSpan> trimmed;
  for (const ChunkSpan &fade : merged(std::move(fades))) {
    for (const ChunkSpan &part : outside(fade, heard, 1)) trimmed.push_back(part);
  }
  return trimmed;
}

}  // namespace

std::vector<ChunkSpan> FindFades(const track::MixedSignal &signal,
                                 const keying::LevelProfile &levelProfile, long long fromChunk,
                                 long long toChunk) {
  if (levelProfile.empty()) return {};
  Envelope envelope = traceEnvelope(signal, levelProfile, fromChunk, toChunk);
  retimeSlowEdges(envelope);
  discountChirpedRises(envelope.edges);
  EdgeFades found = fadesAtEdges(envelope.edges);
  // A notch foretold is not where the tone was heard at its full level, and needs room
  // for its core.
  for (const ChunkSpan &predicted : PeriodicFades(found.middles, fromChunk, toChunk)) {
    for (const ChunkSpan &fade :
         outside(predicted, envelope.full, ChunksOfSeconds(2 * NotchCoreSeconds))) {
      found.fades.push_back(fade);
    }
  }
  return unheardParts(std::move(found.fades), envelope);
}

}  // namespace varnock::audio::frame
