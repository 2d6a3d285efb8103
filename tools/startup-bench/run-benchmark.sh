#!/usr/bin/env bash
# Runs the start-up benchmark on a private X server with the user's directories in a temporary
# place (the first start creates the settings; later starts read them).
# Usage: run-benchmark.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-10}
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
# Without a session bus the keyring is not asked, as on a desktop without one.
unset DBUS_SESSION_BUS_ADDRESS
"$build/tools/startup-bench/startup_benchmark" "$build/app/quillbeam" "Quillbeam v1.61" \
  "$build/tools/startup-bench/bare_qt_window" bare "$runs"
