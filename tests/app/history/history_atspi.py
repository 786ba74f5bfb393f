#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens the History window (File > History…, pressed through its accessible action) on an
archive of passes and reads it as a screen reader does: the chart is a chart whose
description is its summary over the range shown, the passes are a table with a header
and one row a pass (the highest elevation a record was heard at among its cells), and
every control that takes the focus has a name, no two the same.
Run by atspi_walk.sh, which provides the X server, the buses and a home of its own."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import atspi_walk as walker  # noqa: E402
from atspi_walk import Atspi, children, fail, name, walk  # noqa: E402

PASSES = 3
FRAMES = 5


def make_archive(decode):
    """A few passes, stored by varnock-decode from a history export of them."""
    cut = "TAUV4E6BDN"
    lines = []
    for p in range(PASSES):
        for f in range(FRAMES):
            temperature = "A" + cut[p] + cut[f]  # 1pf: +pf degrees
            groups = ["TTT", "TTA", temperature, "AUV", "DVE", "AUE", "TAT", "NNN", "AAA", "TTE",
                      "AUV", "ETT", "T4T"]
            line = "BJ1SA XW XW " + " ".join(groups) + " XW XW"
            utc = f"2026-01-0{4 + p}T10:{20 + f}:00.000Z"
            heard = {"kind": "sound input", "source": "USB Audio CODEC", "line": line,
                     "unreadable": 0, "time": f * 60.0, "utc": utc}
            # The satellite rising and setting through the pass, highest in its middle.
            elevation = 10.0 + 5 * p + 10 * min(f, FRAMES - 1 - f)
            lines.append(json.dumps({"utc": utc, "line": line, "heard": [heard],
                                     "elevation": elevation}))
    with open("passes.jsonl", "w") as export:
        export.write("\n".join(lines) + "\n")
    archive = os.path.join(os.getcwd(), "archive.sqlite")
    subprocess.run([decode, "--store", "--archive", archive, "--quiet", "passes.jsonl"],
                   check=True, stdout=subprocess.DEVNULL, timeout=60)
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "varnock")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "varnock.conf"), "w") as settings:
        settings.write(f"[archive]\nstoring=false\npath={archive}\n")


def wait_for(what, look):
    deadline = time.monotonic() + walker.DEADLINE_S
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.5)
    sys.exit(f"history_atspi: {what} did not appear in {walker.DEADLINE_S} s")


def history_frame(app):
    for node in children(app):
        if node.get_role() == Atspi.Role.FRAME and name(node) == "History":
            return node
    return None


def open_history(app):
    items = [n for n in walk(app) if n.get_role() == Atspi.Role.MENU_ITEM and name(n) == "History…"]
    if len(items) != 1:
        sys.exit(f"history_atspi: {len(items)} menu items named History…")
    items[0].do_action(0)
    return wait_for("the History window", lambda: history_frame(app))


def check_chart(frame):
    charts = [n for n in walk(frame) if n.get_role() == Atspi.Role.CHART]
    if len(charts) != 1:
        fail(f"{len(charts)} charts in the History window")
        return
    chart = charts[0]
    if name(chart) != "History chart":
        fail(f"the chart is named {name(chart)!r}")
    said = chart.get_description() or ""
    expected = (f"Transponder Temperature over {PASSES * FRAMES} records from "
                "2026-01-04 10:20 UTC to 2026-01-06 10:24 UTC: lowest 0 C at 2026-01-04 10:20 UTC")
    if not said.startswith(expected):
        fail(f"the chart says {said!r}")
    print("the chart says: " + said)


def check_passes(frame):
    tables = [n for n in walk(frame) if n.get_role() == Atspi.Role.TABLE]
    if len(tables) != 1:
        fail(f"{len(tables)} tables in the History window")
        return
    table = tables[0]
    if name(table) != "Passes":
        fail(f"the pass list is named {name(table)!r}")
    grid = table.get_table_iface()
    rows, columns = grid.get_n_rows(), grid.get_n_columns()
    if (rows, columns) != (PASSES, 5):
        fail(f"the pass list has {rows} rows and {columns} columns")
        return
    headers = [grid.get_column_description(c) for c in range(columns)]
    if headers != ["Date", "UTC", "Records", "Highest heard", "Heard by"]:
        fail(f"the pass list's columns are {headers}")
    first = [name(grid.get_accessible_at(0, c)) for c in range(columns)]
    if first != ["2026-01-06", "10:20:00 to 10:24:00 UTC", str(FRAMES), "40.0°",
                 "live on USB Audio CODEC"]:
        fail(f"the latest pass reads {first}")
    print("the latest pass reads: " + ", ".join(first))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: history_atspi.py PROGRAM VARNOCK-DECODE")
    make_archive(sys.argv[2])
    process = subprocess.Popen([sys.argv[1]])
    try:
        app = walker.wait_for_window(process)
        frame = open_history(app)
        time.sleep(1)  # its first reading of the archive
        check_chart(frame)
        check_passes(frame)
        walker.check_names_unique(frame, (Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM))
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode} while being read")
    finally:
        walker.stop(process)
    if walker.failures:
        sys.exit(f"history_atspi: {len(walker.failures)} failures")
    print("history_atspi: the History window reads as it should")


if __name__ == "__main__":
    main()
