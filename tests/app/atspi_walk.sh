#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window read through the accessibility bus, as Orca reads it: a private session
# bus (which starts the accessibility bus on demand), an X server of its own, and Qt's
# AT-SPI bridge switched on. Runs atspi_walk.py on the program named as the argument, in a
# fresh working folder, since the walk presses Save. A second argument names another
# walk, in this folder or below it (atspi_passes.py); what follows goes to that walk.
set -u
case $1 in
  /*) varnock=$1 ;;
  *) varnock=$PWD/$1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The tests run with the offscreen platform, which has no accessibility bridge.
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program's archive and settings, not the user's.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
# Under AddressSanitizer: libxkbcommon-x11, which only the X platform loads, hands strndup
# a counted name without a closing NUL, which strict string checks take for an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
walk=${2:-atspi_walk.py}
[ $# -ge 2 ] && shift 2 || shift $#
# The system's Python, where python3-pyatspi puts the bindings.
timeout 120 dbus-run-session -- \
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$here/$walk" "$varnock" "$@"
