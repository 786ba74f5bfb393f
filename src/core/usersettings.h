// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user set, remembered between runs and shared by the window and
// varnock-decode: ~/.config/varnock/varnock.conf on Linux. Each subject keeps its keys
// under a group of its own ("archive/…").

#include <QSettings>

#include <memory>

namespace varnock {

std::unique_ptr<QSettings> UserSettings();

}  // namespace varnock
