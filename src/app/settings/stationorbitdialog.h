// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "Station and orbit" page in a dialog of its own, for the windows that need it.

class QWidget;

namespace varnock {

class OrbitState;

/// Shows the page with the remembered settings; OK saves them and has `state` reload.
/// Returns whether they were saved.
bool EditStationAndOrbit(QWidget *parent, OrbitState &state);

}  // namespace varnock
