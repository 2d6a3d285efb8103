#!/usr/bin/env bash
# Runs the start-up benchmark on a private X server with the user's directories in a temporary
# place (the first start creates the settings; later starts read them), inside a private D-Bus
# session as on a desktop. With --no-bus there is no session bus, as on a desktop without one:
# then Qt's accessibility bridge waits for the bus to be autolaunched before the first text
# shows.
# Exits with the benchmark's status: 0 only when both ratios are within the goal.
# Usage: run-benchmark.sh [--no-bus] BUILD_DIR [RUNS [GOAL]]
set -euo pipefail
bus=yes
if [ "${1:-}" = --no-bus ]; then
  bus=no
  shift
fi
build=$1
runs=${2:-10}
goal=${3:-1.25}
scratch=$(mktemp -d /tmp/qb-bench-XXXXXX)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
until [ -s "$scratch/display" ]; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")" QT_QPA_PLATFORM=xcb
mkdir -p "$scratch"/{home,config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
unset DBUS_SESSION_BUS_ADDRESS
benchmark=("$build/tools/startup-bench/startup_benchmark" "$build/app/quillbeam" "Quillbeam v1.61"
  "$build/tools/startup-bench/bare_qt_window" bare "$runs" "$goal")
# The bus has no Secret Service: with "Remember Password" off, start-up does not ask for one.
if [ $bus = yes ]; then
  dbus-run-session -- "${benchmark[@]}" 3>&-
else
  "${benchmark[@]}" 3>&-
fi
