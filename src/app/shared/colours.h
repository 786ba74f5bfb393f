// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace varnock {

// The windows' colours as 0xRRGGBB; ui::ToColor turns them into QColor.
inline constexpr quint32 ColorValid = 0xC0FFC0;    ///< light green: the code decodes
inline constexpr quint32 ColorInvalid = 0xFFC0C0;  ///< light red: it does not
/// Light yellow: the value box of the charted channel.
inline constexpr quint32 ColorSelected = 0xFFFFC0;
inline constexpr quint32 ColorWhite = 0xFFFFFF;

inline constexpr quint32 ColorPanel = 0xE0E0E0;  ///< window, frame and read-only box background
inline constexpr quint32 ColorPasteArea = 0xF0F0F0;
inline constexpr quint32 ColorLabelText = 0x404040;
inline constexpr quint32 ColorFrameCaption = 0x808080;
inline constexpr quint32 ColorLink = 0x0000FF;

}  // namespace varnock
