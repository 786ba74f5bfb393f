// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QIcon;

namespace varnock {

/// What the program sets up once before its first window: one style on every desktop so
/// the fixed layout looks the same everywhere, the application font, names and icon.
/// Needs the QApplication.
void ConfigureApplication();

/// The program's icon, from pictures at the usual sizes.
QIcon ApplicationIcon();

}  // namespace varnock
