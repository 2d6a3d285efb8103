#!/usr/bin/env bash
# Runs a command inside a private desktop session: a temporary HOME and XDG directories, a
# private D-Bus session bus and an unlocked gnome-keyring serving the Secret Service, so that
# nothing touches the real user's keyring or files. Everything it starts ends with it.
set -euo pipefail
if [ "${QB_IN_TEST_SESSION:-}" != 1 ]; then
  scratch=$(mktemp -d /tmp/qb-session-XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch"/{home,config,data,state,cache,runtime}
  chmod 700 "$scratch/runtime"
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
  export XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache"
  export XDG_RUNTIME_DIR="$scratch/runtime"
  export QB_IN_TEST_SESSION=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit $status
fi
# Inside the bus: a password creates and unlocks the login keyring, the default collection
# (an empty one leaves no login keyring, so storing into the default collection fails).
eval "$(printf 'test-session' | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
[ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null || true
exit $status
