#!/usr/bin/env bash
# Without a usable display the program says so in one line on standard error, naming the
# problem, and ends with status 1: once with neither DISPLAY nor WAYLAND_DISPLAY set, once with a
# display that no server serves. Usage: without-display.sh QUILLBEAM
set -euo pipefail
program=$1
scratch=$(mktemp -d /tmp/qb-no-display-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home,config,runtime}
chmod 700 "$scratch/runtime"

# Runs the program in a bare environment plus the variables given; checks status and message.
expect_one_line() {
  local expected=$1 status=0
  shift
  env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    XDG_RUNTIME_DIR="$scratch/runtime" "$@" timeout 30 "$program" \
    >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  [ "$status" = 1 ] || { echo "FAIL: status $status, not 1 ($*)" >&2; cat "$scratch/stderr" >&2; exit 1; }
  [ "$(cat "$scratch/stderr")" = "$expected" ] ||
    { echo "FAIL: standard error was:" >&2; cat "$scratch/stderr" >&2; exit 1; }
  [ ! -s "$scratch/stdout" ] || { echo "FAIL: standard output was not empty" >&2; exit 1; }
  echo "ok: $expected"
}

expect_one_line "quillbeam: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
# A display number that no X server on this machine has taken.
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
expect_one_line "quillbeam: cannot open display \":$number\"" DISPLAY=":$number"
