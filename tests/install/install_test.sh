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

grep -q '^Exec=varnock$' "$prefix/share/applications/org.example.varnock.desktop"
grep -q '^Icon=org.example.varnock$' "$prefix/share/applications/org.example.varnock.desktop"

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.example.varnock.metainfo.xml"
else
  echo "appstreamcli is not installed: metainfo not validated"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.example.varnock.desktop"
else
  echo "desktop-file-validate is not installed: desktop entry not validated"
fi
echo "installed whole"
