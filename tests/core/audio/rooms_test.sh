#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Holds the sound decoder to its rooms: src/core/audio/ROOM/ for each stage in the order
# the sound goes, beneath them common/, and the chain assembled on top in audio/ itself.
# A file may include its own room's headers and those of the rooms below it, never those
# of a room above; a stage file opens its own room's namespace (or, for what it refers to
# there, the shared varnock::audio), never another room's. A file in a folder that is no
# room fails too, so that a new room is given its place here.
#
#   rooms_test.sh DIR      checks the decoder's sources in DIR (src/core/audio)
#   rooms_test.sh --self   checks that this check fails where it should
set -eu

# The rooms from the bottom up; the top, audio/ itself, comes after them all.
Rooms="common input iq band track keying frame"

rank() {
  r=0
  for room in $Rooms; do
    [ "$room" = "$1" ] && { echo "$r"; return; }
    r=$((r + 1))
  done
  [ "$1" = "" ] && { echo "$r"; return; }
  echo -1
}

# The room of a path below the decoder's folder: "band/spectrogram.h" is in band, and
# "cwdecoder.h" on top (the empty room).
room_of() {
  case "$1" in
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

check() {
  dir=$1
  failed=0
  for file in $(cd "$dir" && find . \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | sort); do
    room=$(room_of "$file")
    own=$(rank "$room")
    if [ "$own" -lt 0 ]; then
      echo "$file: $room/ is no room of the decoder (rooms: $Rooms, and the top)"
      failed=1
      continue
    fi
    for included in $(sed -n 's#^[[:space:]]*\#[[:space:]]*include[[:space:]]*"audio/\([^"]*\)".*#\1#p' \
      "$dir/$file"); do
      target=$(rank "$(room_of "$included")")
      if [ "$target" -lt 0 ] || [ "$target" -gt "$own" ]; then
        echo "$file includes audio/$included, which comes later in the sound's order"
        failed=1
      fi
    done
    if [ -n "$room" ] && [ "$room" != common ]; then
      for opened in $(sed -n 's#^namespace varnock::audio::\([a-z]*\).*#\1#p' "$dir/$file"); do
        if [ "$opened" != "$room" ]; then
          echo "$file opens namespace varnock::audio::$opened, not its own room's"
          failed=1
        fi
      done
    fi
  done
  return $failed
}

self_test() {
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/band" "$tree/track"
  printf '#include "audio/band/b.h"\nnamespace varnock::audio::track {\n}\n' >"$tree/track/t.h"
  printf '#include "audio/common/units.h"\nnamespace varnock::audio::band {\n}\n' >"$tree/band/b.h"
  printf '#include "audio/track/t.h"\n' >"$tree/top.h"
  check "$tree" >/dev/null || { echo "self test: a tree in order was refused"; return 1; }
  expect_refused() {
    if check "$tree" >/dev/null; then
      echo "self test: not refused: $1"
      return 1
    fi
  }
  printf '#include "audio/track/t.h"\n' >"$tree/band/up.h"
  expect_refused "a stage including a later stage"
  rm "$tree/band/up.h"
  printf '#include "audio/top.h"\n' >"$tree/track/top_user.cpp"
  expect_refused "a stage including the top"
  rm "$tree/track/top_user.cpp"
  printf 'namespace varnock::audio::track {\n}\n' >"$tree/band/wrong.h"
  expect_refused "a stage opening another room's namespace"
  rm "$tree/band/wrong.h"
  mkdir "$tree/misc"
  printf '\n' >"$tree/misc/m.h"
  expect_refused "a folder that is no room"
  echo "the check refuses what it should"
}

if [ "${1:-}" = "--self" ]; then
  self_test
else
  check "${1:?the decoder's source folder}" && echo "every include runs down the sound's order"
fi
