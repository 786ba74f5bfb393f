#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the test program named as the argument with two small file systems of its own, in
# a mount namespace of its own: VARNOCK_SMALL_DISK (two megabytes, to fill) and
# VARNOCK_SPARE_DISK (to make read-only), both real tmpfs mounts. Unprivileged users get
# them in a user namespace where the system allows one; where nothing allows it, the test
# is skipped (77).
set -u
test=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/spare"
run='mount -t tmpfs -o size=2m tmpfs "$1/small" && mount -t tmpfs -o size=8m tmpfs "$1/spare" ||
  exit 77
VARNOCK_SMALL_DISK="$1/small" VARNOCK_SPARE_DISK="$1/spare" "$2"'
for namespace in "--mount --map-root-user" "--mount"; do
  # shellcheck disable=SC2086
  if unshare $namespace true 2>/dev/null; then
    # shellcheck disable=SC2086
    unshare $namespace sh -c "$run" sh "$work" "$test"
    exit $?
  fi
done
echo "owndisks.sh: no mount namespace can be made here; skipped" >&2
exit 77
