// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where every control of the main window stands, in twips relative to the parent: the
// client area below the menu bar, or the frame that holds the control.

#include "app/shared/twips.h"
#include "beaconframe.h"
#include "decoding/channels.h"

#include <QSize>
#include <QStringView>

#include <array>

namespace varnock::geometry {

inline constexpr QSize ClientArea{ToPixels(8415), ToPixels(11160)};

// Client area.
inline constexpr Twips TopRule{0, 0, 10800, 15};
inline constexpr Twips PasteArea{120, 120, 8175, 855};
inline constexpr Twips EntryFrame{120, 1080, 8175, 1935};
inline constexpr Twips DataPanel{120, 3120, 8175, 3135};
inline constexpr Twips ChartFrame{120, 6360, 8175, 4215};
inline constexpr Twips RecordSelector{120, 10680, 1095, 375};
inline constexpr Twips PositionIndicator{1320, 10800, 735, 285};
/// When the record on show was heard, between the indicator and Save.
inline constexpr Twips HeardTime{2160, 10800, 5160, 285};
inline constexpr Twips SaveButton{7440, 10680, 855, 375};

// Frame1: the entry row with its fixed beacon markers.
inline constexpr Twips ClearButton{7680, 0, 495, 255};
constexpr Twips EntryFieldRect(ChannelIndex i) { return {240 + 600 * i, 840, 495, 330}; }

/// The call sign and the markers, fixed in the entry frame above and below the fields.
inline constexpr int MarkerCount = beacon::HeaderWords + beacon::TrailerMarkers;

struct Marker {
  int index;  ///< index in the entry-field control array (14..18)
  Twips rect;
  QStringView text;
};
inline constexpr std::array<Marker, MarkerCount> Markers{{
    {16, {240, 360, 1095, 330}, beacon::CallSign},
    {17, {1440, 360, 495, 330}, beacon::Marker},
    {18, {2040, 360, 495, 330}, beacon::Marker},
    {14, {240, 1320, 495, 330}, beacon::Marker},
    {15, {840, 1320, 495, 330}, beacon::Marker},
}};

// Frame3.
inline constexpr Twips Chart{120, 240, 7935, 3855};

// Frame2: the telemetry data panel. Channels 0 and 1 span the frame; the others stand
// in two columns. A left of -1 means the channel has no such control.
struct PanelRow {
  int optionLeft, optionTop;
  int nameLeft, nameTop;
  int valueLeft, valueTop;
  int unitLeft, unitTop;
  const char *nameTooltip;  ///< nullptr: none
};

inline constexpr std::array<PanelRow, ChannelCount> PanelRows{{
    {-1, -1, 120, 360, 2640, 360, -1, -1, nullptr},
    {-1, -1, 120, 600, 2640, 600, -1, -1, "bottom side"},
    {120, 1200, 360, 1200, 2880, 1200, 3600, 1200, "left side"},
    {4200, 1200, 4440, 1200, 6840, 1200, 7560, 1200, "back side"},
    {4200, 1560, 4440, 1560, 6840, 1560, 7560, 1560, "right side"},
    {4200, 1800, 4440, 1800, 6840, 1800, 7560, 1800, "top side"},
    {120, 1560, 360, 1560, 2880, 1560, 3600, 1560, "top side"},
    {120, 1800, 360, 1800, 2880, 1800, 3600, 1800, "top side"},
    {120, 2040, 360, 2040, 2880, 2040, 3600, 2040, "top side"},
    {120, 2400, 360, 2400, 2880, 2400, 3600, 2400, "top side"},
    {120, 2640, 360, 2640, 2880, 2640, 3600, 2640, "top side"},
    {4200, 2400, 4440, 2400, 6840, 2400, 7560, 2400, nullptr},
    {4200, 2640, 4440, 2640, 6840, 2640, 7560, 2640, nullptr},
}};

constexpr Twips NameLabelRect(ChannelIndex i) {
  const int width = (i == 3 || i == 4) ? 2055 : i == 5 ? 2175 : 2295;
  return {PanelRows[i].nameLeft, PanelRows[i].nameTop, width, 255};
}
constexpr Twips ValueBoxRect(ChannelIndex i) {
  return {PanelRows[i].valueLeft, PanelRows[i].valueTop, i < 2 ? 3975 : 615, 285};
}
constexpr Twips UnitLabelRect(ChannelIndex i, bool wideUnit) {
  return {PanelRows[i].unitLeft, PanelRows[i].unitTop, wideUnit ? 375 : 255, 255};
}
constexpr Twips OptionButtonRect(ChannelIndex i) {
  return {PanelRows[i].optionLeft, PanelRows[i].optionTop, 255, 255};
}

}  // namespace varnock::geometry
