#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The History window read through the accessibility bus, on an archive of its own: a
# private session bus, an X server of its own, Qt's AT-SPI bridge switched on. Arguments:
# the window program and varnock-decode, which stores the archive the window reads.
set -u
varnock=$(readlink -f "$1")
decode=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
timeout 120 dbus-run-session -- \
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$here/history_atspi.py" "$varnock" "$decode"
