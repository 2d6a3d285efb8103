#!/usr/bin/env bash
# Starts the program as a user would, on a private X server: the login window must appear,
# titled "Quillbeam v1.61", with its content at (200, 200); second starts, from this runtime
# directory and from another, end at once; Ctrl+Q quits the program, which
# leaves a settings file whose attributes getfattr lists. Then saves pictures of the login,
# writer, Settings, Post Options and About windows into the folder given as the third argument.
# Usage: run-under-xvfb.sh QUILLBEAM WINDOW_SHOTS SHOTS_DIR
set -euo pipefail
source "$(dirname "$0")/xvfb-session.sh"
program=$1
shots_program=$2
shots_dir=$3

scratch=$(mktemp -d /tmp/qb-xvfb-XXXXXX)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb_session

"$program" >"$scratch/stdout" 2>"$scratch/stderr" &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillbeam v1\.61$' | head -n1) ||
  fail "no window titled \"Quillbeam v1.61\" appeared"
geometry=$(xwininfo -id "$window")
x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
[ "$x" = 200 ] && [ "$y" = 200 ] || fail "login window content at ($x, $y), not (200, 200)"
echo "login window $window at ($x, $y)"

# A second start brings the running one forward and ends at once, leaving no second window
# and the settings as they were; so does one from another session's runtime directory, since
# both would use the same settings and drafts.
settings="$XDG_CONFIG_HOME/x-ZVK/Quillbeam-Client/Settings"
before=$(stat -c '%Y.%s' "$settings"; getfattr -d "$settings" 2>/dev/null | md5sum)
timeout 30 "$program" || fail "a second start did not end with status 0"
mkdir -m 700 "$scratch/other-runtime"
XDG_RUNTIME_DIR="$scratch/other-runtime" timeout 30 "$program" ||
  fail "a second start from another runtime directory did not end with status 0"
after=$(stat -c '%Y.%s' "$settings"; getfattr -d "$settings" 2>/dev/null | md5sum)
[ "$before" = "$after" ] || fail "a second start changed the settings file"
kill -0 "$app_pid" 2>/dev/null || fail "the running program ended on a second start"
count=$(xdotool search --onlyvisible --name '^Quillbeam v1\.61$' | wc -l)
[ "$count" = 1 ] || fail "$count login windows after a second start"

# Quit as the File menu's shortcut does.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 600); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$app_pid" 2>/dev/null; then fail "the program did not quit on Ctrl+Q"; fi
wait "$app_pid" || fail "the program ended with status $?"
app_pid=
[ -f "$settings" ] || fail "no settings file at $settings"
getfattr -d "$settings" >"$scratch/attributes"
grep -q '^user\.login_window_origin=' "$scratch/attributes" ||
  fail "the settings file's attributes lack login_window_origin: $(cat "$scratch/attributes")"
echo "settings file attributes: $(grep -c '^user\.' "$scratch/attributes")"

mkdir -p "$shots_dir"
# Only its own pictures: the other drivers save theirs into the same folder, maybe meanwhile.
rm -f "$shots_dir"/{login,writer,settings,about}.png
timeout 60 "$shots_program" "$shots_dir" || fail "the window pictures were not saved"
for name in login writer settings post-options about; do
  [ -s "$shots_dir/$name.png" ] || fail "no picture of the $name window"
done
echo "pictures in $shots_dir"
