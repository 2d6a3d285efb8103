#!/usr/bin/env bash
# Runs Quillbeam against a journal of its own: the journal test server on a free loopback port
# with a generated journal of some years, and a throwaway profile (settings, drafts, archive and
# remembered password apart from the user's own) whose Server tab points at it and whose
# Username is "demo". Quitting Quillbeam, Ctrl+C or a closed terminal stops the server and
# removes the profile.
# Usage: demo.sh BUILD_DIR (scripts/run.sh --demo builds it first)
set -euo pipefail
build=${1:?usage: demo.sh BUILD_DIR}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillbeam-demo-XXXXXX")
profile=$scratch/profile
server_pid=
program_pid=

stop() {
  # The program's quit sequence saves into the profile; it ends before the profile goes.
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  "$build/tools/profile/qb-profile" "$profile" forget-password demo || true
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Entries nine hours apart from 2015 on: 3000 of them make about three years; their tags give
# the Tags field something to complete from once the Archive has synced.
"$build/tools/journal-server/dayleaf-test-server" --port 0 --generate 3000 --tagged >"$scratch/server.log" 2>&1 &
server_pid=$!
port=
while [ -z "$port" ]; do
  kill -0 "$server_pid" 2>/dev/null || { cat "$scratch/server.log" >&2; exit 1; }
  port=$(sed -n 's/^dayleaf-test-server: listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$scratch/server.log")
  [ -n "$port" ] || sleep 0.05
done

"$build/tools/profile/qb-profile" "$profile" set "server_host=127.0.0.1:$port" username=demo
echo "Quillbeam demo: a test journal (3000 entries, friends, moods, a community) on 127.0.0.1:$port and a throwaway profile in $profile, removed at quit; log on as \"demo\", password \"demo\"."
"$build/app/quillbeam" --profile "$profile" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
