#!/usr/bin/env bash
# Runs the user-level posting test on a private X server: Xvfb on a free display, and empty
# directories of a user's own. --secure runs it over HTTPS.
# Usage: post-under-xvfb.sh [--secure] DRIVER QUILLBEAM SHOTS_DIR
set -euo pipefail
source "$(dirname "$0")/xvfb-session.sh"
mode=()
if [ "$1" = --secure ]; then
  mode=(--secure)
  shift
fi
driver=$1
program=$2
shots_dir=$3

scratch=$(mktemp -d /tmp/qb-post-xvfb-XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb_session

mkdir -p "$shots_dir"
prefix=post-
[ ${#mode[@]} -eq 0 ] || prefix=secure-post-
rm -f "$shots_dir"/$prefix*.png
"$driver" "${mode[@]}" "$program" "$shots_dir"
