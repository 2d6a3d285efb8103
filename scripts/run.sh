#!/usr/bin/env bash
# Builds Quillbeam (plain, out of tree in build/) and launches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" --target quillbeam
exec "$root/build/app/quillbeam"
