// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fuzzers read their bytes as UTF-16 code units, so every sequence a text box can
// hold reaches the code: NULs, lone surrogates, characters whose upper case is longer.

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace varnock::fuzz {

inline QString TextFrom(const std::uint8_t *data, std::size_t size) {
  QString text(qsizetype(size / 2), Qt::Uninitialized);
  std::memcpy(text.data(), data, size / 2 * 2);
  return text;
}

/// Stops the run when an invariant breaks, so libFuzzer keeps the input.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace varnock::fuzz
