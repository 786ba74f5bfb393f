// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace varnock {

/// While one lives, changes of text and value (and caret moves) reach no screen reader.
/// Filling the entry row sets thirteen fields and thirteen value boxes, each change two
/// or more events on the accessibility bus; a paste of 100 lines refills the row once
/// per line, and Orca, flooded, drops what follows, the notice of the paste included.
/// Nobody listens to the intermediate texts: a screen reader reads a box's text when it
/// visits it, so nothing is lost by keeping them off the bus. Names, descriptions, states,
/// focus and notices still go out as they come. Scopes nest.
class QuietRefill {
 public:
  QuietRefill();
  ~QuietRefill();
  QuietRefill(const QuietRefill &) = delete;
  QuietRefill &operator=(const QuietRefill &) = delete;

  /// True while one lives: the row is being filled, not typed in.
  static bool active();

  /// How many events were held back since the program started: for tests.
  static long heldBack();
};

}  // namespace varnock
