#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a blind operator hears: the real window read by the real screen reader. Orca runs
# against the program on an X server of its own, in a private session bus (which starts
# the accessibility bus on demand), speaking through a speech-dispatcher of its own whose
# only voice is the dummy module; a PulseAudio of its own carries the pass the receiver
# listens to. orca_speech_test.py starts those services, presses keys with xdotool, and
# reads what Orca spoke from its debug log.
#
#   tests/app/orca_speech.sh build/src/varnock build/tests/support/synth/varnock-synth
#
# Exits 77 (a skip to CTest) when Orca or a tool it needs is not installed; scripts/test
# installs them. Keeps its working folder when ORCA_SPEECH_KEEP is set, to read the logs.
set -u
if [ $# -ne 2 ]; then
  echo "usage: orca_speech.sh PROGRAM SYNTH" >&2
  exit 2
fi
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
varnock=$(absolute "$1")
synth=$(absolute "$2")
here=$(cd "$(dirname "$0")" && pwd)

for tool in orca speech-dispatcher xdotool xclip dbus-run-session xvfb-run pulseaudio pactl paplay; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "orca_speech: $tool is not installed; skipped" >&2
    exit 77
  fi
done

work=$(mktemp -d)
if [ -n "${ORCA_SPEECH_KEEP:-}" ]; then
  echo "orca_speech: working folder $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
cd "$work" || exit 1

# Nothing of the user's own desktop: settings, runtime files and sound all in this folder.
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS PULSE_SERVER SPEECHD_ADDRESS
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The tests run with the offscreen platform, which has no accessibility bridge.
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Orca and GTK ask for it; without it GTK tries to reach a desktop portal.
export GTK_USE_PORTAL=0 NO_AT_BRIDGE=0
if [ -n "${ASAN_OPTIONS:-}" ]; then
  # libxkbcommon-x11 hands strndup a counted name without a closing NUL (see atspi_walk.sh).
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

# The system's Python, where Orca and the AT-SPI bindings live.
timeout 600 dbus-run-session -- \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  /usr/bin/python3 "$here/orca_speech_test.py" "$varnock" "$synth" "$work"
