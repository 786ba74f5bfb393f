// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pass kept as a small text file: its frames' codes and every setting of its channel,
// one "name value" a line (an interferer "interferer HZ DB keyed|steady WPM"), so that it renders again exactly however the families that drew
// it change later. The conditions fuzzer keeps each false record it finds this way, and
// the test of false records replays every file.

#include "sweeppasses.h"

#include <QString>

#include <variant>

namespace varnock::synth {

struct ConditionCase {
  SweepPass pass;
  QString note;  ///< what it is, on "#" lines at the top; read back without the "# "
};

QString WriteConditionCase(const ConditionCase &kept);
/// The case a text holds, or what is wrong with it, naming the line.
std::variant<ConditionCase, QString> ReadConditionCase(const QString &text);

}  // namespace varnock::synth
