#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the test program named as the argument with two small file systems of its own, in
# a mount namespace of its own: VARNOCK_SMALL_DISK (two megabytes, to fill) and
# VARNOCK_SPARE_DISK (to make read-only), both real tmpfs mounts. Unprivileged users get
# them in a user namespace where the system allows one; where nothing allows it, the test
# runs without them, and its cases that need them skip themselves.
set -u
test=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/spare"
run='if mount -t tmpfs -o size=2m tmpfs "$1/small" && mount -t tmpfs -o size=8m tmpfs "$1/spare"
then exec env VARNOCK_SMALL_DISK="$1/small" VARNOCK_SPARE_DISK="$1/spare" "$2"
else exec "$2"
fi'
for namespace in "--mount --map-root-user" "--mount"; do
  # shellcheck disable=SC2086
  if unshare $namespace true 2>/dev/null; then
    # shellcheck disable=SC2086
    unshare $namespace sh -c "$run" sh "$work" "$test"
    exit $?
  fi
done
echo "owndisks.sh: no mount namespace can be made here; the disks' cases are skipped" >&2
"$test"
