#!/usr/bin/env bash
# The program as a user starts it on a desktop that gives no session bus: on a private X server,
# with DBUS_SESSION_BUS_ADDRESS unset and no bus in the runtime directory. It must start none of
# its own (no dbus-launch, bus daemon, keyring or accessibility bus), and SIGTERM, as a session
# that ends sends it, must run the quit sequence: the settings are saved, the status is 0, and no
# process of the run is left. Every process the run starts inherits a marker in its environment,
# which is how they are found afterwards, wherever they moved in the process tree.
# Usage: without-session-bus.sh QUILLBEAM [QUILLBEAM_POST]
set -euo pipefail
source "$(dirname "$0")/xvfb-session.sh"
program=$1

scratch=$(mktemp -d /tmp/qb-no-bus-XXXXXX)
xvfb_pid=
app_pid=
marker="QB_NO_BUS_RUN=$$-$RANDOM"
# The processes whose environment holds the marker, one line each.
marked() {
  { grep -lzx -- "$marker" /proc/[0-9]*/environ 2>/dev/null || true; } |
    sed 's#/proc/\([0-9]*\)/environ#\1#' |
    while read -r pid; do echo "$pid $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null || true)"; done
}
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  for pid in $(marked | cut -d' ' -f1); do kill "$pid" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb_session
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
[ ! -e "$XDG_RUNTIME_DIR/bus" ] || fail "the runtime directory has a bus"

env "$marker" "$program" >"$scratch/stdout" 2>"$scratch/stderr" &
app_pid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Quillbeam v1\.61$' >/dev/null ||
  fail "no login window appeared"
echo "running: $(marked | wc -l) process(es) of the run"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "the program ended with status $status on SIGTERM"
settings="$XDG_CONFIG_HOME/x-ZVK/Quillbeam-Client/Settings"
getfattr -d "$settings" 2>/dev/null | grep -q '^user\.login_window_origin=' ||
  fail "the quit sequence did not save the settings"

left=$(marked)
[ -z "$left" ] || fail "processes of the run are left: $left"
echo "no process of the run is left"

# quillbeam-post, run from a script on such a desktop, finds no keyring and starts no bus either.
post=${2:-}
[ -n "$post" ] || exit 0
status=0
env "$marker" "$post" --subject S --user demo </dev/null >"$scratch/stdout" 2>"$scratch/stderr" ||
  status=$?
[ "$status" = 2 ] || fail "quillbeam-post ended with status $status"
grep -q "no keyring is available" "$scratch/stderr" || fail "quillbeam-post: $(cat "$scratch/stderr")"
left=$(marked)
[ -z "$left" ] || fail "processes of quillbeam-post's run are left: $left"
[ ! -e "$HOME/.dbus" ] || fail "a session bus was launched for quillbeam-post"
echo "quillbeam-post started no bus"
