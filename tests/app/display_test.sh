#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Started where no window can open, the program says so in one line and fails; --version
# needs no display at all.
set -u
varnock=$1
fail() { echo "$1"; exit 1; }

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$varnock" --version) ||
  fail "--version failed without a display"
echo "$version" | grep -Eq '^varnock [0-9]+\.[0-9]+' || fail "--version printed: $version"

check() {
  expected=$1
  shift
  output=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=/nonexistent "$@" "$varnock" 2>&1)
  status=$?
  [ "$status" -ne 0 ] || fail "exit status 0 with $*"
  lines=$(printf '%s\n' "$output" | wc -l)
  [ "$lines" -eq 1 ] || fail "$lines lines with $*: $output"
  case $output in
    *"$expected"*) ;;
    *) fail "with $*: $output" ;;
  esac
}
# No X server listens on display 4242.
check "varnock: cannot open a window: could not connect to display :4242" env DISPLAY=:4242
check "varnock: no display to open the window on" env -u DISPLAY
echo "one clear line each"
