#!/usr/bin/env bash
# Builds Quillbeam (plain, out of tree in build/) and launches it. With --demo it runs it
# against a journal test server of its own, in a throwaway profile (scripts/demo.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
if [ "${1:-}" = "--demo" ]; then
  cmake --build "$root/build" --target quillbeam dayleaf-test-server qb-profile
  exec "$root/scripts/demo.sh" "$root/build"
fi
cmake --build "$root/build" --target quillbeam
exec "$root/build/app/quillbeam" "$@"
