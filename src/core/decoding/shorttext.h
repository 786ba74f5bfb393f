// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>

namespace varnock {

/// A short text built on the stack, with room for any value text the decoder writes
/// (status texts and numbers stay well below 64 characters). The decoder writes into it
/// so that a million lines cost no allocation per value; whatever would not fit is
/// dropped rather than written past the end.
class ShortText {
 public:
  static constexpr qsizetype Capacity = 64;

  void append(QChar c) {
    if (m_size < Capacity) m_chars[std::size_t(m_size++)] = c;
  }
  void append(QStringView text) {
    const qsizetype count = std::min(text.size(), Capacity - m_size);
    std::copy_n(text.begin(), count, m_chars.begin() + m_size);
    m_size += count;
  }
  void append(QLatin1StringView text) {
    const qsizetype count = std::min(text.size(), Capacity - m_size);
    std::transform(text.begin(), text.begin() + count, m_chars.begin() + m_size,
                   [](char c) { return QChar(QLatin1Char(c)); });
    m_size += count;
  }

  QStringView view() const { return {m_chars.data(), m_size}; }
  QString toString() const { return view().toString(); }

 private:
  std::array<QChar, Capacity> m_chars;
  qsizetype m_size = 0;
};

}  // namespace varnock
