#!/usr/bin/env bash
# Starts a Quillbeam program on a private X server with an empty profile, waits for its login
# window and saves a picture of it; exits 1 when the window does not come.
# Usage: screenshot.sh QUILLBEAM PNG
set -euo pipefail
program=$1
png=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qb-screenshot-XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
source "$(dirname "$0")/../tests/app/xvfb/xvfb-session.sh"
start_xvfb_session

"$program" --profile "$scratch/profile" 2>"$scratch/stderr" &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillbeam v1\.61$' 2>/dev/null | head -n1) ||
  true
[ -n "$window" ] || fail "the login window did not appear"
# The window draws on its own thread; its first paint follows the map.
sleep 0.5
import -window "$window" "$png"
echo "screenshot: $png"
