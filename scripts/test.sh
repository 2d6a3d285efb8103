#!/usr/bin/env bash
# Builds Quillbeam and runs the whole test suite headless, three times: a plain build, one with
# AddressSanitizer + UndefinedBehaviorSanitizer and one with ThreadSanitizer; then builds Release
# once, untested, and runs each fuzz target briefly. First of all it checks the layout of every
# C++ file against .clang-format.
# Builds live out of tree in build-test/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Every C++ source and header outside the build folders, as clang-format would leave it.
check_layout() {
  echo "=== layout"
  local files
  mapfile -d '' files < <(find "$root" -type d \( -name '.git' -o -name 'build*' -o -name 'out' \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
  if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "=== layout: the files above differ from what clang-format makes of them"
    exit 1
  fi
  echo "${#files[@]} files as clang-format lays them out"
}

run_config() {
  local name=$1 sanitizer=$2 dir="$root/build-test/$1" started=$SECONDS
  echo "=== $name build"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZER="$sanitizer" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $name tests"
  "$root/scripts/test-session.sh" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 |
    tee "$dir/ctest.log"
  local counts
  counts=$(sed -n -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$dir/ctest.log" | tail -n 1)
  counts=${counts:-0 0}
  failed_total=$((failed_total + ${counts% *}))
  run_total=$((run_total + ${counts#* }))
  echo "=== $name took $((SECONDS - started)) s"
}

# The optimised build warns where the others do not, so it is built once, every target, untested.
build_release() {
  local dir="$root/build-test/release" started=$SECONDS
  echo "=== release build"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" -j "$jobs" >"$dir.log" 2>&1 || { tail -n 80 "$dir.log"; exit 1; }
  echo "=== release build took $((SECONDS - started)) s"
}

run_fuzzers() {
  local dir="$root/build-test/fuzz" started=$SECONDS
  echo "=== fuzz build"
  CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON \
    -DQB_SANITIZER=address -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target qb_fuzzers
  for fuzzer in "$dir"/fuzz/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    local log="$dir/$(basename "$fuzzer").log"
    echo "--- $(basename "$fuzzer")"
    if ! "$fuzzer" -max_total_time="${QB_FUZZ_SECONDS:-20}" -print_final_stats=1 >"$log" 2>&1; then
      tail -n 60 "$log"
      exit 1
    fi
    grep -E 'stat::number_of_executed_units' "$log" || true
  done
  echo "=== fuzz took $((SECONDS - started)) s"
}

# The Debian package, once: built, checked by lintian and started from a throwaway root.
run_package() {
  local started=$SECONDS
  if ! command -v dpkg-buildpackage >/dev/null || ! command -v lintian >/dev/null; then
    echo "=== package: skipped, no packaging tools"
    return
  fi
  echo "=== package"
  "$root/scripts/package.sh"
  echo "=== package took $((SECONDS - started)) s"
}

failed_total=0
run_total=0
check_layout
run_config plain ""
run_config asan address
run_config tsan thread
build_release
run_package
run_fuzzers
echo "tests: $((run_total - failed_total)) passed, $failed_total failed"
