#!/usr/bin/env bash
# Runs a user-level test driver on a private X server: Xvfb on a free display, and empty
# directories of a user's own. The driver's pictures are named PREFIX-*.png; options after
# PREFIX go to the driver before its other arguments.
# Usage: drive-under-xvfb.sh DRIVER QUILLBEAM SHOTS_DIR PREFIX [DRIVER_OPTION...]
set -euo pipefail
source "$(dirname "$0")/xvfb-session.sh"
driver=$1
program=$2
shots_dir=$3
prefix=$4
shift 4

scratch=$(mktemp -d /tmp/qb-drive-xvfb-XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb_session

mkdir -p "$shots_dir"
rm -f "$shots_dir/$prefix"-*.png
"$driver" "$@" "$program" "$shots_dir"
