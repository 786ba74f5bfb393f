#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts the window (the program named as the argument) on the accessibility bus and
reads it as a screen reader does: every control that takes the focus has a name, no two
the same, and each channel caption of the panel names that channel's entry field, value
box and chart selector. Then presses Save through its accessible action and waits for the
notice that says where the report went. Run by atspi_walk.sh, which provides the X server
and the buses."""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

DEADLINE_S = 60  # against hangs only; the window is up in a second or two
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def states(node):
    return node.get_state_set()


def has(node, state):
    return states(node).contains(state)


def children(node):
    return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def role(node):
    return node.get_role()


def name(node):
    return node.get_name() or ""


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue  # an application that went away meanwhile
    return None


def focusable_controls(app):
    return [
        n
        for n in walk(app)
        if has(n, Atspi.StateType.FOCUSABLE) and has(n, Atspi.StateType.SHOWING)
    ]


def wait_for_window(process):
    """The application once its main window's tree stands and reads the same twice."""
    deadline = time.monotonic() + DEADLINE_S
    before = None
    while time.monotonic() < deadline:
        if process.poll() is not None:
            sys.exit(f"atspi_walk: the program ended with status {process.returncode}")
        app = find_application(process.pid)
        if app is not None:
            names = [name(n) for n in focusable_controls(app)]
            if names and names == before:
                return app
            before = names
        time.sleep(0.5)
    sys.exit(f"atspi_walk: the window did not appear on the accessibility bus in {DEADLINE_S} s")


def stop(process):
    """Ends the program read, killing it if it does not end within 10 s."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def panel(app, caption):
    for node in walk(app):
        if role(node) == Atspi.Role.PANEL and name(node) == caption:
            return node
    sys.exit(f"atspi_walk: no panel named {caption!r}")


def check_names_unique(app, passed_over=()):
    """Every focusable control has a name, no two the same; controls of the roles
    `passed_over` (a table's cells, named by what they hold) are not counted."""
    seen = {}
    controls = [n for n in focusable_controls(app) if role(n) not in passed_over]
    for node in controls:
        label = name(node).strip()
        where = f"{node.get_role_name()} at index {node.get_index_in_parent()}"
        if not label:
            fail(f"a focusable {where} has no name")
        elif label in seen:
            fail(f"two focusable controls are named {label!r}")
        seen[label] = node
    print(f"{len(controls)} focusable controls read")


def check_channels(app):
    """Each channel caption (a label followed by its value box in the panel) names its
    value box, its chart selector if it has one, and exactly one entry field."""
    data = children(panel(app, "Telemetry Data"))
    entry_fields = [
        n
        for n in children(panel(app, "CW Value"))
        if role(n) == Atspi.Role.TEXT and not has(n, Atspi.StateType.READ_ONLY)
    ]
    captions = []
    for i, node in enumerate(data[:-1]):
        if role(node) != Atspi.Role.LABEL or role(data[i + 1]) != Atspi.Role.TEXT:
            continue
        caption = name(node).strip()
        captions.append(caption)
        box = data[i + 1]
        if caption not in name(box):
            fail(f"the value box beside {caption!r} is named {name(box)!r}")
        if not has(box, Atspi.StateType.READ_ONLY):
            fail(f"the value box of {caption!r} does not read as read-only")
        row_end = next(
            (j for j in range(i + 2, len(data)) if role(data[j]) == Atspi.Role.TEXT), len(data)
        )
        for selector in (n for n in data[i + 2 : row_end] if role(n) == Atspi.Role.RADIO_BUTTON):
            if caption not in name(selector):
                fail(f"the chart selector in the row of {caption!r} is named {name(selector)!r}")
        named = [name(f) for f in entry_fields if caption in name(f)]
        if len(named) != 1:
            fail(f"{len(named)} entry fields name {caption!r}: {named}")
    if not captions:
        fail("no channel captions in the panel")
    for field in entry_fields:
        if not any(caption in name(field) for caption in captions):
            fail(f"the entry field {name(field)!r} names no channel")
    print(f"{len(captions)} channels read on their entry fields, value boxes and selectors")


def check_save_notice(app):
    """Pressing Save through its action brings a notification that a screen reader reads
    whatever has the focus: it comes into view, with the words in a label inside."""
    buttons = [n for n in walk(app) if role(n) == Atspi.Role.PUSH_BUTTON and name(n) == "Save report"]
    if len(buttons) != 1:
        fail(f"{len(buttons)} buttons named 'Save report'")
        return
    heard = []
    loop = GLib.MainLoop()

    def on_showing(event):
        if event.detail1 == 1 and role(event.source) == Atspi.Role.NOTIFICATION:
            heard.append(" ".join(name(c) for c in children(event.source)))
            loop.quit()

    listener = Atspi.EventListener.new(on_showing)
    listener.register("object:state-changed:showing")
    buttons[0].do_action(0)
    GLib.timeout_add_seconds(DEADLINE_S, loop.quit)
    if not heard:
        loop.run()
    listener.deregister("object:state-changed:showing")
    report = os.path.join(os.getcwd(), "varnock_telem.txt")
    expected = f"Report saved to {report}"
    if heard != [expected]:
        fail(f"Save announced {heard}, not {[expected]}")
    if not os.path.exists(report):
        fail("Save wrote no report")
    print("Save announced: " + " / ".join(heard))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: atspi_walk.py PROGRAM")
    process = subprocess.Popen([sys.argv[1]])
    try:
        app = wait_for_window(process)
        check_names_unique(app)
        check_channels(app)
        check_save_notice(app)
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode} while being read")
    finally:
        stop(process)
    if failures:
        sys.exit(f"atspi_walk: {len(failures)} failures")
    print("atspi_walk: the window reads as it should")


if __name__ == "__main__":
    main()
