#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens File > Passes… through its accessible action and reads the passes window as a
screen reader does: every control that takes the focus has a name, no two the same, and
the next pass and the table of coming passes are there by name. Run by atspi_walk.sh
with this script named, which provides the X server and the buses."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_walk as walker  # noqa: E402
from atspi_walk import Atspi  # noqa: E402


def passes_window(app):
    deadline = time.monotonic() + walker.DEADLINE_S
    while time.monotonic() < deadline:
        for window in walker.children(app):
            if walker.name(window) == "Passes" and walker.has(window, Atspi.StateType.SHOWING):
                return window
        time.sleep(0.3)
    sys.exit("atspi_passes: the passes window did not appear")


def main():
    process = subprocess.Popen([sys.argv[1]])
    try:
        app = walker.wait_for_window(process)
        item = next((n for n in walker.walk(app)
                     if walker.role(n) == Atspi.Role.MENU_ITEM
                     and walker.name(n).startswith("Passes")), None)
        if item is None:
            sys.exit("atspi_passes: no menu item Passes…")
        item.get_action_iface().do_action(0)
        window = passes_window(app)
        time.sleep(1)
        named = {}
        for node in walker.walk(window):
            if not walker.has(node, Atspi.StateType.FOCUSABLE):
                continue
            label = walker.name(node).strip()
            if not label:
                walker.fail(f"a focusable {node.get_role_name()} has no name")
            elif label in named:
                walker.fail(f"two focusable controls are named {label!r}")
            named[label] = node
        for wanted in ("Next pass", "Coming passes", "Station and orbit…", "Close"):
            if wanted not in named:
                walker.fail(f"no control named {wanted!r}; there are {sorted(named)}")
        print(f"{len(named)} focusable controls read in the passes window")
    finally:
        walker.stop(process)
    if walker.failures:
        sys.exit(f"atspi_passes: {len(walker.failures)} failures: {walker.failures}")
    print("atspi_passes: the passes window reads as it should")


if __name__ == "__main__":
    main()
