// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "beaconframe.h"

#include <QString>

#include <array>
#include <span>
#include <string_view>

namespace varnock {

/// Index 0..12 of a telemetry channel; it also indexes the entry field, value box and labels.
using ChannelIndex = int;

/// One channel for each group of the beacon's frame.
inline constexpr int ChannelCount = beacon::GroupCount;
inline constexpr ChannelIndex FirstNumericChannel = 2;
inline constexpr ChannelIndex TemperatureChannel = 2;

enum class ChannelKind {
  StatusA,      ///< PA output switch: table A
  StatusB,      ///< transponder mode: table B
  Temperature,  ///< first digit a sign flag, then two digits of degrees Celsius
  Linear,       ///< number 0..999, converted
};

/// How a linear channel turns its number n into the value shown.
enum class Conversion { Identity, DivideBy100, TimesThree };

struct Channel {
  std::string_view name;  ///< the panel's label caption, quoted exactly (channel 9 ends in a blank)
  std::string_view unit;  ///< empty for the two status channels
  ChannelKind kind;
  Conversion conversion = Conversion::Identity;
};

inline constexpr std::array<Channel, ChannelCount> Channels{{
    {"PA Output RF Switch Status", "", ChannelKind::StatusA},
    {"Transponder Working Status", "", ChannelKind::StatusB},
    {"Transponder Temperature", "C", ChannelKind::Temperature},
    {"Beacon RF Output Power", "mW", ChannelKind::Linear},
    {"Beacon Power Supply Volts", "V", ChannelKind::Linear, Conversion::DivideBy100},
    {"Receiver Power Supply Curr", "mA", ChannelKind::Linear},
    {"Linear Transponder ACG Volts", "V", ChannelKind::Linear, Conversion::DivideBy100},
    {"Transponder RF Output Power", "mW", ChannelKind::Linear, Conversion::TimesThree},
    {"Transponder PA Curr", "mA", ChannelKind::Linear},
    {"Linear Transponder Up Conv ", "mA", ChannelKind::Linear},
    {"Linear Transponder Volts", "V", ChannelKind::Linear, Conversion::DivideBy100},
    {"FM Dig S/F Transponder Curr", "mA", ChannelKind::Linear},
    {"FM Dig S/F Transponder Volts", "V", ChannelKind::Linear, Conversion::DivideBy100},
}};

struct StatusEntry {
  std::string_view code;  ///< normalised three-digit code
  std::string_view text;
};

/// Channel 0: which power amplifier works.
inline constexpr std::array<StatusEntry, 2> StatusTableA{{
    {"000", "PA1 Works (Transponder and Beacon)"},
    {"111", "PA2 Works (Beacon only)"},
}};

/// Channel 1: what the transponder is doing, looked up in this order.
inline constexpr std::array<StatusEntry, 4> StatusTableB{{
    {"000", "Beacon only"},
    {"001", "Beacon and Linear Transponder"},
    {"010", "Beacon and FM Transponder"},
    {"100", "Upload Software"},
}};

QString ChannelName(ChannelIndex channel);
QString ChannelUnit(ChannelIndex channel);

}  // namespace varnock
