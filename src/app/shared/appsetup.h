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

/// Made before the QApplication and dropped once it stands. In between, Qt's messages are
/// held back: when the display cannot be reached, Qt would print several lines of advice
/// about reinstalling and abort, and the program ends instead with one line that says what
/// is wrong. Held messages go out as usual when the guard is dropped.
class DisplayConnectionGuard {
 public:
  DisplayConnectionGuard();
  ~DisplayConnectionGuard();
  DisplayConnectionGuard(const DisplayConnectionGuard &) = delete;
  DisplayConnectionGuard &operator=(const DisplayConnectionGuard &) = delete;
};

}  // namespace varnock
