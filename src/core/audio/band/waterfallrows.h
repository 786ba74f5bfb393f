// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decoder's spectra, a hundred a second, thinned to the rows a waterfall can show.

#include <span>
#include <vector>

namespace varnock::audio::band {

/// Gathers `spectraPerRow` spectra into one row of their first `bins` bins, each bin the
/// strongest it was over the row, so that a dit shorter than a row still shows.
class WaterfallRows {
 public:
  WaterfallRows(int spectraPerRow, int bins);

  /// The next spectrum (dB); true when it completed a row, which row() then holds.
  bool add(std::span<const float> powerDb);
  const std::vector<float> &row() const { return m_row; }
  int bins() const { return int(m_row.size()); }

 private:
  int m_spectraPerRow;
  int m_gathered = 0;
  std::vector<float> m_gathering;
  std::vector<float> m_row;
};

}  // namespace varnock::audio::band
