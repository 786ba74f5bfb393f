#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens the Sharing window (File > Sharing…, pressed through its accessible action) on an
archive whose records wait for a server that is down, and reads it as a screen reader
does: the records are a table with a header and one row a record, saying of each that it
waits and why, and every control that takes the focus has a name, no two the same. Run by
atspi_walk.sh, which provides the X server, the buses and a home of its own. With
VARNOCK_SCREENSHOT set, the screen is saved there as a picture at the end."""

import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import atspi_walk as walker  # noqa: E402
from atspi_walk import Atspi, children, fail, name, walk  # noqa: E402

FRAMES = 3


def closed_port():
    """A loopback port nothing listens on: the server is down."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_archive(decode):
    lines = []
    for f in range(FRAMES):
        line = ("BJ1SA XW XW TTT TTA AA" + "TAUV4E6BDN"[f] + " AUV DAE AUE TAT NNN AAA TTE AUV ETT "
                "T4T XW XW")
        utc = f"2027-01-04T10:2{f}:00.000Z"
        heard = {"kind": "sound input", "source": "USB Audio CODEC", "line": line,
                 "unreadable": 0, "time": f * 60.0, "utc": utc}
        lines.append(json.dumps({"utc": utc, "line": line, "heard": [heard]}))
    with open("pass.jsonl", "w") as export:
        export.write("\n".join(lines) + "\n")
    archive = os.path.join(os.getcwd(), "archive.sqlite")
    address = f"http://127.0.0.1:{closed_port()}/api/telemetry/"
    subprocess.run([decode, "--share", "--callsign", "PA3XYZ", "--station", "JO22nc",
                    "--share-url", address, "--archive", archive, "--quiet", "pass.jsonl"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "varnock")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "varnock.conf"), "w") as settings:
        settings.write(f"[archive]\nstoring=false\npath={archive}\n\n"
                       f"[sharing]\nenabled=false\ncallsign=PA3XYZ\naddress={address}\n")


def sharing_frame(app):
    for node in children(app):
        if node.get_role() == Atspi.Role.FRAME and name(node) == "Sharing":
            return node
    return None


def open_sharing(app):
    items = [n for n in walk(app) if n.get_role() == Atspi.Role.MENU_ITEM and name(n) == "Sharing…"]
    if len(items) != 1:
        sys.exit(f"sharing_atspi: {len(items)} menu items named Sharing…")
    items[0].do_action(0)
    deadline = time.monotonic() + walker.DEADLINE_S
    while time.monotonic() < deadline:
        frame = sharing_frame(app)
        if frame is not None:
            return frame
        time.sleep(0.5)
    sys.exit(f"sharing_atspi: the Sharing window did not appear in {walker.DEADLINE_S} s")


def check_records(frame):
    tables = [n for n in walk(frame) if n.get_role() == Atspi.Role.TABLE]
    if len(tables) != 1:
        fail(f"{len(tables)} tables in the Sharing window")
        return
    table = tables[0]
    if name(table) != "Records shared":
        fail(f"the record list is named {name(table)!r}")
    grid = table.get_table_iface()
    rows, columns = grid.get_n_rows(), grid.get_n_columns()
    if (rows, columns) != (FRAMES, 4):
        fail(f"the record list has {rows} rows and {columns} columns")
        return
    headers = [grid.get_column_description(c) for c in range(columns)]
    if headers != ["Heard", "Shared", "Tries", "Answer or reason"]:
        fail(f"the record list's columns are {headers}")
    latest = [name(grid.get_accessible_at(0, c)) for c in range(columns)]
    if latest[:2] != ["2027-01-04 10:22:00 UTC", "waiting"] or latest[2] not in ("0", "1"):
        fail(f"the latest record reads {latest}")
    first = [name(grid.get_accessible_at(rows - 1, c)) for c in range(columns)]
    if first != ["2027-01-04 10:20:00 UTC", "waiting", "1", "127.0.0.1: Connection refused"]:
        fail(f"the first record reads {first}")
    print("the first record reads: " + ", ".join(first))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: sharing_atspi.py PROGRAM VARNOCK-DECODE")
    make_archive(sys.argv[2])
    process = subprocess.Popen([sys.argv[1]])
    try:
        app = walker.wait_for_window(process)
        frame = open_sharing(app)
        time.sleep(1)
        check_records(frame)
        walker.check_names_unique(frame, (Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM))
        if os.environ.get("VARNOCK_SCREENSHOT"):
            subprocess.run(["import", "-window", "root", os.environ["VARNOCK_SCREENSHOT"]],
                           check=False, timeout=30)
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode} while being read")
    finally:
        walker.stop(process)
    if walker.failures:
        sys.exit(f"sharing_atspi: {len(walker.failures)} failures")
    print("sharing_atspi: the Sharing window reads as it should")


if __name__ == "__main__":
    main()
