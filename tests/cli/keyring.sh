#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program (the arguments) beside a real Secret Service of its own: a private
# session bus and gnome-keyring's secrets daemon, unlocked with the test's own password,
# its keyrings in a fresh folder. VARNOCK_TEST_KEYRING tells the test where it runs.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" VARNOCK_TEST_KEYRING=1
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# shellcheck disable=SC2016
exec timeout 300 dbus-run-session -- sh -c '
  printf %s "a password of the test" |
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null || exit 1
  # Up once the daemon owns its name on the bus (against a hang: 20 s).
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"; do
    i=$((i + 1)); [ $i -gt 200 ] && { echo "keyring.sh: no Secret Service" >&2; exit 1; }
    sleep 0.1
  done
  exec "$@"' keyring "$@"
