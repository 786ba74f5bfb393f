#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks that a desktop would find Varnock
# there: both programs, the menu entry, the icon and valid AppStream metainfo.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/varnock bin/varnock-decode \
            share/applications/org.example.varnock.desktop \
            share/metainfo/org.example.varnock.metainfo.xml \
            share/icons/hicolor/scalable/apps/org.example.varnock.svg \
            share/icons/hicolor/16x16/apps/org.example.varnock.png \
            share/icons/hicolor/256x256/apps/org.example.varnock.png; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/bin/varnock" ] || { echo "bin/varnock is not executable"; exit 1; }
"$prefix/bin/varnock-decode" --version

entry="$prefix/share/applications/org.example.varnock.desktop"
# A file manager's "Open With" hands recordings over as file names.
grep -q '^Exec=varnock %F$' "$entry" || { echo "the desktop entry takes no files"; exit 1; }
grep -q '^Icon=org.example.varnock$' "$entry"
for type in audio/x-wav audio/flac audio/ogg audio/x-vorbis+ogg audio/mpeg audio/x-aiff; do
  grep -q "^MimeType=.*$type;" "$entry" || { echo "the desktop entry does not open $type"; exit 1; }
done

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.example.varnock.metainfo.xml"
else
  echo "appstreamcli is not installed: metainfo not validated"
fi
# desktop-file-utils is among the test packages: the entry is always validated.
desktop-file-validate "$entry"
echo "installed whole"
